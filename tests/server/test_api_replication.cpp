// Replication: the snapshot devices read and the changes they send.

#include <string>

#include "api_test.h"
#include "server/commandes_wifi.h"

namespace velmor::test {
namespace {

// Adds nothing to AppelsApi; every test below works on its etat, clock, runtime and request
// helpers as they stand.
class ApiReplication : public AppelsApi {};

TEST_F(ApiReplication, SnapshotGivesEveryTableAndThePublicAccount) {
  std::string jeton = ouvrir_session("lecteur1");
  // The tombstone is set by hand on the state, so the cache is invalidated before reading; the
  // snapshot must then list it.
  etat.tombstones = {{{"table", "tables_additions"}, {"id", "x"}}};
  etat.invalider_cache();
  Reponse r = get("/api/wifi/snapshot", jeton);
  ASSERT_EQ(r.statut, 200);
  EXPECT_EQ(r.corps["ok"], true);
  EXPECT_EQ(r.corps["revision"], etat.revision);
  EXPECT_EQ(r.corps["tables"], etat.tables);
  EXPECT_EQ(r.corps["tombstones"], etat.tombstones);
  EXPECT_EQ(r.corps["conflits"], json::array());
  EXPECT_EQ(r.corps["structure"], etat.structure);
  // The snapshot names the reading session's account, and the PIN hash must be left out of it.
  EXPECT_EQ(r.corps["compte"]["id"], "c-lect");
  EXPECT_FALSE(r.corps["compte"].contains("pin_hash_hex"));

  // A change shows up at the next read.
  std::string gerant = ouvrir_session("gerant");
  // The manager's upsert of r9 joins the sample menu's single record, so the phone's next read
  // sees two entries.
  upsert(gerant, {{"id", "r9"}}, "op-9");
  EXPECT_EQ(get("/api/wifi/snapshot", jeton).corps["tables"]["carte_boissons"].size(), 2u);
  // So does a table the principal changed, beside one it left alone.
  json snapshot = snapshot_exemple();
  snapshot["tables"]["tables_additions"] = {{{"id", "m2"}}};
  // Replacing the principal's snapshot keeps r9, which it has not pulled yet, laid over the
  // republished menu.
  appliquer_snapshot(etat, snapshot);
  json tables = get("/api/wifi/snapshot", jeton).corps["tables"];
  EXPECT_EQ(tables["tables_additions"], snapshot["tables"]["tables_additions"]);
  EXPECT_EQ(tables["carte_boissons"].size(), 2u);  // the queued change laid over
}

TEST_F(ApiReplication, ChangesSinceARevisionHoldOnlyWhatMoved) {
  std::string jeton = ouvrir_session("lecteur1");
  std::string gerant = ouvrir_session("gerant");
  // Builds a changes request from a revision and a run's epoch, read with the reader's token.
  auto depuis = [&](std::uint64_t revision, const std::string& epoque) {
    return get("/api/wifi/changements?depuis=" + std::to_string(revision) + "&epoque=" + epoque, jeton);
  };
  // The revision before any change below; later reads since it must show only what moved after it.
  std::uint64_t vue = etat.revision;

  // Nothing moved: nothing but the small parts.
  Reponse rien = depuis(vue, etat.epoque);
  ASSERT_EQ(rien.statut, 200) << rien.corps;
  // With nothing new the answer is partial, carries an empty object of records and leaves the
  // structure out.
  EXPECT_EQ(rien.corps["complet"], false);
  EXPECT_EQ(rien.corps["fiches"], json::object());
  EXPECT_FALSE(rien.corps.contains("structure"));

  // A phone's change, then the window's snapshot changing one bill and dropping the menu's record.
  upsert(gerant, {{"id", "r9"}, {"designation", "Castel"}}, "op-9");
  json snapshot = snapshot_exemple();
  snapshot["tables"]["tables_additions"] = {{{"id", "b1"}, {"montant_total", 2800}}};
  snapshot["tables"]["carte_boissons"] = json::array();
  // The snapshot changes bill b1 and empties the menu, so r1 counts as deleted while the queued r9
  // is kept on top.
  appliquer_snapshot(etat, snapshot);  // the queued r9 is laid over it
  Reponse r = depuis(vue, etat.epoque);
  ASSERT_EQ(r.statut, 200) << r.corps;
  EXPECT_EQ(r.corps["complet"], false);
  EXPECT_EQ(r.corps["revision"], etat.revision);
  // Only the moved bill is sent for tables_additions, and only r9 for the menu, since r1 left it.
  EXPECT_EQ(r.corps["fiches"]["tables_additions"], snapshot["tables"]["tables_additions"]);
  ASSERT_EQ(r.corps["fiches"]["carte_boissons"].size(), 1u);
  EXPECT_EQ(r.corps["fiches"]["carte_boissons"][0]["designation"], "Castel");
  // The record the snapshot dropped comes back as a deletion naming its table and id.
  EXPECT_EQ(r.corps["supprimees"], json::array({{{"table", "carte_boissons"}, {"id", "r1"}}}));

  // Read at the latest revision, nothing is sent twice.
  EXPECT_EQ(depuis(etat.revision, etat.epoque).corps["fiches"], json::object());

  // Another run, a revision not traced or not a number: the whole snapshot, marked so.
  for (const std::string& requete : {std::string("depuis=1&epoque=autre"), "depuis=abc&epoque=" + etat.epoque,
                              "depuis=99999999&epoque=" + etat.epoque, "epoque=" + etat.epoque}) {
    // Each query forces a full answer: a different epoch, a non-numeric revision, a revision past
    // the current one, or no revision at all.
    SCOPED_TRACE(requete);
    Reponse complet = get("/api/wifi/changements?" + requete, jeton);
    ASSERT_EQ(complet.statut, 200);
    EXPECT_EQ(complet.corps["complet"], true);
    EXPECT_EQ(complet.corps["tables"], etat.tables);
  }
  // With the horizon moved up to the current revision, the older vue falls behind what is traced,
  // so a full answer follows.
  etat.horizon = etat.revision;
  EXPECT_EQ(depuis(vue, etat.epoque).corps["complet"], true);
  // Without a token the request is refused before any revision is read.
  attendre_refus(get("/api/wifi/changements?depuis=1"), 401, "Jeton de session manquant.");
}

// The window sends only what changed; a phone's change the window has not pulled yet stays.
TEST_F(ApiReplication, TheWindowsChangesLayOverWhatThePhonesSent) {
  std::string jeton = ouvrir_session("lecteur1");
  std::string gerant = ouvrir_session("gerant");
  json avant = etat.tables;
  // The phone's write on r1 at base 5 leaves it at a version above 5, still queued for the window.
  upsert(gerant, {{"id", "r1"}, {"nom", "Castel"}}, "op-castel", {{"base_version", 5}});
  std::uint64_t vue = etat.revision;
  // The window sends r1 at version 5, older than the phone's write, a new r2, an unknown table, a
  // deletion of a missing record and a conflict list.
  json changements = {
      {"fiches", {{"carte_boissons", {{{"id", "r1"}, {"nom", "Bière"}, {"version_enregistrement", 5}}, {{"id", "r2"}, {"nom", "Guinness"}}}},
                  {"table_inconnue", {{{"id", "z"}}}}}},
      {"supprimees", {{{"table", "carte_boissons"}, {"id", "absent"}}}},
      {"conflits", {{{"table", "carte_boissons"}, {"id", "r2"}}}}};
  // Called on the runtime directly, with the changes as JSON text under changementsJson.
  auto r = maj_changements_wifi(runtime, {{"changementsJson", changements.dump()}});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ((*r)["revision"], etat.revision);
  json carte = etat.tables["carte_boissons"];
  ASSERT_EQ(carte.size(), 2u);
  EXPECT_EQ(carte[0]["nom"], "Castel");  // the unpulled phone version stands over the window's older one
  EXPECT_EQ(carte[1]["nom"], "Guinness");
  // A table the state does not know is dropped instead of being created.
  EXPECT_FALSE(etat.tables.contains("table_inconnue"));
  // The conflict list is taken as sent.
  EXPECT_EQ(etat.conflits, changements["conflits"]);
  Reponse lu = get("/api/wifi/changements?depuis=" + std::to_string(vue) + "&epoque=" + etat.epoque, jeton);
  // A phone reading since vue sees only r2; r1 did not move since the phone's version stood, and
  // deleting a missing record yields no deletion.
  EXPECT_EQ(lu.corps["fiches"], json({{"carte_boissons", {carte[1]}}}));
  EXPECT_EQ(lu.corps["supprimees"], json::array());

  // Deletes r2 and sends the tombstone list, which replaces the state's list as a whole.
  changements = {{"supprimees", {{{"table", "carte_boissons"}, {"id", "r2"}}}},
                 {"tombstones", {{{"table", "carte_boissons"}, {"id", "r2"}, {"deleted_at", "2026-12-14T20:00:00.000Z"}}}}};
  ASSERT_TRUE(maj_changements_wifi(runtime, {{"changementsJson", changements.dump()}}).ok());
  EXPECT_EQ(etat.tables["carte_boissons"].size(), 1u);
  EXPECT_EQ(etat.tombstones, changements["tombstones"]);
  // Text that does not parse as JSON makes the call fail.
  EXPECT_FALSE(maj_changements_wifi(runtime, {{"changementsJson", "[1"}}).ok());
}

TEST_F(ApiReplication, ForgottenDeletionsMoveTheHorizon) {
  std::uint64_t avant = etat.revision;
  // One deletion more than the cap, each traced at its own new revision, so the first one, x0,
  // must be forgotten.
  for (std::size_t i = 0; i <= kTracesSupprimeesMax; ++i) {
    ++etat.revision;
    tracer(etat, "tables_additions", "x" + std::to_string(i), true);
  }
  EXPECT_EQ(etat.traces_supprimees, kTracesSupprimeesMax);
  // The horizon moves to the revision of the forgotten x0 trace, one past the starting revision,
  // so readers from before it get a full answer.
  EXPECT_EQ(etat.horizon, avant + 1);
  EXPECT_FALSE(etat.traces.contains({"tables_additions", "x0"}));
}

TEST_F(ApiReplication, RolesDecideWhoMayWriteAndDelete) {
  json suppression = {{"type", "delete"}, {"table", "carte_boissons"}, {"id", "r1"}};
  // Lecteur accounts and one without a role may neither write nor delete; the operator may write
  // but not delete; manager and owner may do both.
  struct Cas {
    std::string identifiant;
    std::string type;
    int statut;
    std::string erreur;
  } cas[] = {
      {"lecteur1", "upsert", 403, "Rôle Lecteur : accès strictement en lecture seule."},
      {"lecteur1", "delete", 403, "Rôle Lecteur : accès strictement en lecture seule."},
      {"sansrole", "upsert", 403, "Rôle Lecteur : accès strictement en lecture seule."},
      {"caisse bar", "delete", 403, "Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire."},
      {"caisse bar", "upsert", 200, ""},
      {"gerant", "upsert", 200, ""},
      {"gerant", "delete", 200, ""},
      {"patron", "delete", 200, ""},
  };
  int n = 0;
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.identifiant + " " + c.type);
    Reponse login = post("/api/wifi/login", identifiants(c.identifiant, std::string(64, 'a'),
                                                         c.identifiant == "patron" ? "" : std::string(64, 'b')));
    std::string jeton = login.corps["token"];
    json corps = c.type == "upsert" ? json{{"type", "upsert"}, {"table", "carte_boissons"}, {"record", {{"id", "r1"}}}}
                                    : suppression;
    // Each case gets its own op id so none is taken for a repeat of an earlier case.
    corps["op_uuid"] = "op-" + std::to_string(++n);
    Reponse r = post("/api/wifi/mutate", corps, jeton);
    if (c.statut == 200) {
      EXPECT_EQ(r.statut, 200) << r.corps;
    } else {
      attendre_refus(r, c.statut, c.erreur);
    }
  }
  // The account without a role shows as "operateur" in its session yet writes nothing.
  for (const json& s : etat.sessions) {
    if (s["identifiant"] == "sansrole") {
      EXPECT_EQ(s["role"], "operateur");
    }
  }
}

TEST_F(ApiReplication, IncompleteOrUnknownMutationsAreRefused) {
  std::string jeton = ouvrir_session("gerant");
  // The refusal for a missing table, a missing op id or an op id that is not a string.
  const std::string incomplets = "Paramètres de mutation incomplets (table/op_uuid).";
  struct Cas {
    json corps;
    std::string erreur;
  } cas[] = {
      {{{"type", "upsert"}, {"op_uuid", "a"}, {"record", {{"id", "x"}}}}, incomplets},
      {{{"type", "upsert"}, {"table", "carte_boissons"}, {"record", {{"id", "x"}}}}, incomplets},
      {{{"type", "upsert"}, {"table", "carte_boissons"}, {"op_uuid", 7}, {"record", {{"id", "x"}}}}, incomplets},
      {{{"type", "upsert"}, {"table", "carte_boissons"}, {"op_uuid", "a"}}, "Enregistrement manquant."},
      {{{"type", "upsert"}, {"table", "carte_boissons"}, {"op_uuid", "a"}, {"record", json::array()}},
       "Enregistrement manquant."},
      {{{"type", "upsert"}, {"table", "carte_boissons"}, {"op_uuid", "a"}, {"record", {{"id", ""}}}},
       "Identifiant d'enregistrement manquant."},
      {{{"type", "upsert"}, {"table", "carte_boissons"}, {"op_uuid", "a"}, {"record", {{"id", 4}}}},
       "Identifiant d'enregistrement manquant."},
      {{{"type", "delete"}, {"table", "carte_boissons"}, {"op_uuid", "a"}}, "Identifiant à supprimer manquant."},
      {{{"type", "vider"}, {"table", "carte_boissons"}, {"op_uuid", "a"}}, "Type de mutation inconnu."},
      {{{"table", "carte_boissons"}, {"op_uuid", "a"}}, "Type de mutation inconnu."},
  };
  // The revision before the refusals, compared at the end to show none of them changed anything.
  std::uint64_t revision = etat.revision;
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.corps.dump());
    attendre_refus(post("/api/wifi/mutate", c.corps, jeton), 400, c.erreur);
  }
  // A body that is not JSON reads as an empty object.
  Requete brute{"POST", "/api/wifi/mutate", "", jeton, 9, "{pas json"};
  // repondre_api is called directly so the raw text goes through lire_corps_json, which yields an
  // empty object and thus the missing-table refusal.
  ReponseHttp h = repondre_api(brute, lire_corps_json(brute.corps), etat, options);
  EXPECT_EQ(h.statut, 400);
  EXPECT_EQ(json::parse(h.corps)["erreur"], incomplets);
  // So does one nested deeper than any record: copying it would recurse that deep.
  brute.corps = R"({"type":"upsert","table":"carte_boissons","op_uuid":"p","record":{"id":"x","n":)" +
                std::string(200000, '[') + std::string(200000, ']') + "}}";
  h = repondre_api(brute, lire_corps_json(brute.corps), etat, options);
  EXPECT_EQ(json::parse(h.corps)["erreur"], incomplets);

  // A table the principal sent as something else than an array is refused, untouched.
  etat.tables["clients_habitues"] = {{"pas", "un tableau"}};
  json avant = etat.tables;
  attendre_refus(
      post("/api/wifi/mutate",
           {{"type", "upsert"}, {"table", "clients_habitues"}, {"op_uuid", "b"}, {"record", {{"id", "x"}}}}, jeton),
      400, "Table de données invalide sur l'appareil maître.");
  // Neither this refusal nor any earlier one touched tables, revision, queued changes or applied
  // op ids.
  EXPECT_EQ(etat.tables, avant);
  EXPECT_EQ(etat.revision, revision);
  EXPECT_TRUE(etat.mutations.empty());
  EXPECT_TRUE(etat.applied_op_uuids.empty());
}

TEST_F(ApiReplication, UpsertChecksVersionsUnlessForced) {
  std::string jeton = ouvrir_session("caisse bar");
  // A creation date ahead of the clock, a training flag and a version of 99, all of which the
  // stored record must override.
  json record = {{"id", "r1"},
                 {"nom", "Bière 65 cl"},
                 {"cree_le", "2030-01-01T00:00:00.000Z"},
                 {"est_formation", true},
                 {"version_enregistrement", 99}};

  // The stored r1 is at version 5, so base 3 is stale: 409, the current record and nothing queued.
  Reponse conflit = upsert(jeton, record, "op-a", {{"base_version", 3}});
  EXPECT_EQ(conflit.statut, 409);
  EXPECT_EQ(conflit.corps["conflict"], true);
  EXPECT_EQ(conflit.corps["erreur"], "Conflit de version : cette fiche a été modifiée ailleurs.");
  EXPECT_EQ(conflit.corps["current"], snapshot_exemple()["tables"]["carte_boissons"][0]);
  EXPECT_EQ(conflit.corps["revision"], etat.revision);
  EXPECT_TRUE(etat.mutations.empty());

  // 1234 ms after the test clock's start, so the write time below shows .234 past the next second.
  horloge.avancer(1234);
  // The same op id op-a is accepted now because the refused attempt never recorded it as applied.
  Reponse force = upsert(jeton, record, "op-a", {{"base_version", 3}, {"force", true}});
  ASSERT_EQ(force.statut, 200) << force.corps;
  const json& stocke = force.corps["record"];
  // 5 stored plus one gives 6; the sent 99 is ignored.
  EXPECT_EQ(stocke["version_enregistrement"], 6);
  EXPECT_EQ(stocke["op_uuid"], "op-a");
  // The creation time is kept from the stored record, not taken from the request.
  EXPECT_EQ(stocke["cree_le"], "2024-01-01T00:00:00.000Z");
  EXPECT_EQ(stocke["modifie_le"], "2023-11-14T22:13:21.234Z");
  // The training flag is forced to false whatever the request sent.
  EXPECT_EQ(stocke["est_formation"], false);
  EXPECT_EQ(stocke["nom"], "Bière 65 cl");
  EXPECT_EQ(etat.tables["carte_boissons"][0], stocke);

  struct Cas {
    json extra;
    std::string id;
    int version;
  } cas[] = {
      {{{"base_version", 7}}, "r1", 8},
      {json::object(), "r1", 9},
      {{{"base_version", -2}}, "r1", 10},
      {{{"base_version", 9}, {"force", "true"}}, "r1", 0},  // 9 < 10 and force is not the boolean
      {{{"base_version", 9}}, "nouveau", 1},
  };
  int n = 0;
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.extra.dump());
    Reponse r = upsert(jeton, {{"id", c.id}}, "op-v" + std::to_string(++n), c.extra);
    if (c.version == 0) {
      EXPECT_EQ(r.statut, 409);
      continue;
    }
    ASSERT_EQ(r.statut, 200) << r.corps;
    EXPECT_EQ(r.corps["record"]["version_enregistrement"], c.version);
  }
  // r1 and the new record; a record created here has its creation time equal to its write time.
  EXPECT_EQ(etat.tables["carte_boissons"].size(), 2u);
  EXPECT_EQ(etat.tables["carte_boissons"][1]["cree_le"], etat.tables["carte_boissons"][1]["modifie_le"]);
}

TEST_F(ApiReplication, RepeatedOperationIsAppliedOnceEvenAcrossARestart) {
  std::string jeton = ouvrir_session("caisse bar");
  Reponse premiere = upsert(jeton, {{"id", "r2"}}, "op-unique");
  ASSERT_EQ(premiere.statut, 200);
  std::uint64_t revision = etat.revision;
  Reponse repetee = upsert(jeton, {{"id", "r2"}, {"nom", "autre"}}, "op-unique");
  // The repeat is acknowledged at the unchanged revision and queues nothing, even though its
  // record differs.
  EXPECT_EQ(repetee.corps, (json{{"ok", true}, {"idempotent", true}, {"revision", revision}}));
  EXPECT_EQ(etat.mutations.size(), 1u);

  // A fresh process: new state, same snapshot, state file reloaded.
  WifiRuntime apres{options_test(horloge, dossier.chemin())};
  appliquer_snapshot(apres.etat, snapshot_exemple());
  // The state file is loaded after the snapshot, bringing back the revision and the applied op
  // ids.
  charger_etat(apres.etat, apres.fichier_etat(), horloge());
  EXPECT_EQ(apres.etat.revision, revision);
  Reponse r = appel(
      apres.etat, apres.options, "POST", "/api/wifi/mutate",
      {{"type", "upsert"}, {"table", "carte_boissons"}, {"op_uuid", "op-unique"}, {"record", {{"id", "r2"}}}}, jeton);
  // op-unique is still known after the restart, so the repeat is not applied again.
  EXPECT_EQ(r.corps["idempotent"], true) << r.corps;
  // The window never confirmed it: still waiting for its pull, once.
  ASSERT_EQ(apres.etat.mutations.size(), 1u);
  EXPECT_EQ(apres.etat.mutations[0]["op_uuid"], "op-unique");
}

TEST_F(ApiReplication, AppliedOperationsAreCappedAtAThousandAfterEveryChange) {
  std::string jeton = ouvrir_session("gerant");
  // Fills the list to its cap of 1000 so each new op id pushes out the oldest one.
  for (int i = 0; i < 1000; ++i) etat.applied_op_uuids.push_back("ancien-" + std::to_string(i));
  // Deleting a missing record still counts as applied: sup enters and ancien-0 leaves.
  post("/api/wifi/mutate", {{"type", "delete"}, {"table", "carte_boissons"}, {"id", "zz"}, {"op_uuid", "sup"}}, jeton);
  ASSERT_EQ(etat.applied_op_uuids.size(), 1000u);
  EXPECT_EQ(etat.applied_op_uuids.front(), "ancien-1");
  // maj enters at the back and ancien-1 leaves, leaving ancien-2 first.
  upsert(jeton, {{"id", "r5"}}, "maj");
  ASSERT_EQ(etat.applied_op_uuids.size(), 1000u);
  EXPECT_EQ(etat.applied_op_uuids.front(), "ancien-2");
  EXPECT_EQ(etat.applied_op_uuids.back(), "maj");
}

TEST_F(ApiReplication, ChangesNameOneOfTheFiveTablesWithShortIdentifiers) {
  std::string jeton = ouvrir_session("gerant");
  const std::string trop_longs = "Paramètres de mutation trop longs (table/op_uuid/id : 128 octets au plus).";
  const std::string inconnue = "Table de registre inconnue sur l'appareil maître.";
  // 129 bytes, one past the 128-byte limit on table, op id and record id.
  const std::string long_ = std::string(129, 'x');
  auto upsert_de = [](json table, json op, json id) {
    return json{{"type", "upsert"}, {"table", table}, {"op_uuid", op}, {"record", {{"id", id}}}};
  };
  auto delete_de = [](json table, json op, json id) {
    return json{{"type", "delete"}, {"table", table}, {"op_uuid", op}, {"id", id}};
  };
  struct Cas {
    json corps;
    std::string erreur;
  } cas[] = {
      {upsert_de("carte_boissons", long_, "r1"), trop_longs}, {upsert_de("carte_boissons", "op", long_), trop_longs},
      {delete_de("carte_boissons", "op", long_), trop_longs}, {upsert_de(long_, "op", "r1"), trop_longs},
      {upsert_de("module1", "op", "r1"), inconnue},           {delete_de("Carte_Boissons", "op", "r1"), inconnue},
      {upsert_de("carte_boissons ", "op", "r1"), inconnue},   {upsert_de("__proto__", "op", "r1"), inconnue},
  };
  std::uint64_t revision = etat.revision;
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.corps.dump());
    attendre_refus(post("/api/wifi/mutate", c.corps, jeton), 400, c.erreur);
  }
  // None of the refusals moved the revision or queued or recorded anything.
  EXPECT_EQ(etat.revision, revision);
  EXPECT_TRUE(etat.mutations.empty());
  EXPECT_TRUE(etat.applied_op_uuids.empty());

  // 128 bytes is still allowed, in every table; a UTF-8 text counts its bytes.
  const std::string juste = std::string(128, 'y');
  for (const std::string& table : kTablesExemple) {
    SCOPED_TRACE(table);
    // Prefixing the table name with 128 bytes makes an op id over the limit, while a 128-byte
    // record id alone passes in each table.
    EXPECT_EQ(post("/api/wifi/mutate", upsert_de(table, juste + std::string(table), juste), jeton).statut, 400);
    EXPECT_EQ(post("/api/wifi/mutate", upsert_de(table, std::string(table), juste), jeton).statut, 200);
  }
  std::string accents;
  // Each é is two bytes in UTF-8, so 65 of them make 130 bytes and go over the limit.
  for (int i = 0; i < 65; ++i) accents += "é";  // 130 bytes, 65 characters
  attendre_refus(post("/api/wifi/mutate", delete_de("caisse_maquis", "op-é", accents), jeton), 400, trop_longs);
}

// The tables are those the principal publishes: a register renamed in the page needs no
// change here.
TEST_F(ApiReplication, ChangesGoToTheTablesOfTheLastSnapshot) {
  std::string jeton = ouvrir_session("gerant");
  json snapshot = snapshot_exemple();
  snapshot["tables"].erase("caisse_maquis");
  snapshot["tables"]["caisse_du_soir"] = json::array();
  snapshot["tables"]["reglages"] = json::object();  // not a register: not an array
  appliquer_snapshot(etat, snapshot);
  auto changer = [&](std::string table, std::string op) {
    return post("/api/wifi/mutate",
                {{"type", "upsert"}, {"table", table}, {"op_uuid", op}, {"record", {{"id", "z1"}}}}, jeton);
  };
  // A register first named in the latest snapshot takes changes at once.
  EXPECT_EQ(changer("caisse_du_soir", "op-1").statut, 200);
  // A register the snapshot no longer lists is unknown.
  attendre_refus(changer("caisse_maquis", "op-2"), 400, "Table de registre inconnue sur l'appareil maître.");
  // Sent as an object, it never became a register, so it is unknown rather than invalid.
  attendre_refus(changer("reglages", "op-3"), 400, "Table de registre inconnue sur l'appareil maître.");
  // A snapshot without tables changes nothing.
  appliquer_snapshot(etat, {{"structure", json::object()}});
  // The register set from the previous snapshot stays in force.
  EXPECT_EQ(changer("caisse_du_soir", "op-4").statut, 200);
}

TEST_F(ApiReplication, DeletesLeaveTombstonesThatALaterWriteClears) {
  std::string jeton = ouvrir_session("gerant");
  auto supprimer = [&](std::string id, std::string op) {
    return post("/api/wifi/mutate", {{"type", "delete"}, {"table", "carte_boissons"}, {"id", id}, {"op_uuid", op}},
                jeton);
  };
  std::uint64_t revision = etat.revision;
  Reponse r = supprimer("r1", "d1");
  // Each change moves the revision up by one and the delete answer carries it.
  EXPECT_EQ(r.corps, (json{{"ok", true}, {"revision", revision + 1}}));
  EXPECT_TRUE(etat.tables["carte_boissons"].empty());
  // The tombstone records the clock's current time and the session's user.
  EXPECT_EQ(etat.tombstones, (json{{{"table", "carte_boissons"},
                                    {"id", "r1"},
                                    {"deleted_at", "2023-11-14T22:13:20.000Z"},
                                    {"deleted_by", "gerant"}}}));

  // Deleting again replaces the tombstone; deleting an absent record still records it.
  supprimer("r1", "d2");
  supprimer("absent", "d3");
  // r1's second deletion replaces its tombstone while absent adds one, two in all; each of the
  // three deletions is queued.
  EXPECT_EQ(etat.tombstones.size(), 2u);
  EXPECT_EQ(etat.mutations.size(), 3u);
  EXPECT_EQ(etat.mutations[2], (json{{"op_uuid", "d3"},
                                     {"type", "delete"},
                                     {"table", "carte_boissons"},
                                     {"id", "absent"},
                                     {"utilisateur", "gerant"},
                                     {"deleted_at", "2023-11-14T22:13:20.000Z"}}));

  // Made earlier on the device (queued offline): its time; ahead of ours or unreadable: now.
  auto supprimer_le = [&](std::string op, json cree_le) {
    post("/api/wifi/mutate", {{"type", "delete"}, {"table", "carte_boissons"}, {"id", "absent"}, {"op_uuid", op}, {"cree_le", cree_le}},
         jeton);
    return etat.mutations.back()["deleted_at"];
  };
  EXPECT_EQ(supprimer_le("d4", "2023-11-14T22:00:00.000Z"), "2023-11-14T22:00:00.000Z");
  EXPECT_EQ(supprimer_le("d5", "2030-01-01T00:00:00.000Z"), "2023-11-14T22:13:20.000Z");
  // A text not in the ISO form or a number reads as unreadable, so the current time is used.
  EXPECT_EQ(supprimer_le("d6", "2023-11-14 22:00"), "2023-11-14T22:13:20.000Z");
  EXPECT_EQ(supprimer_le("d7", 12), "2023-11-14T22:13:20.000Z");

  // Writing r1 again clears its tombstone, leaving only the one for absent.
  upsert(jeton, {{"id", "r1"}}, "u1");
  ASSERT_EQ(etat.tombstones.size(), 1u);
  EXPECT_EQ(etat.tombstones[0]["id"], "absent");
  EXPECT_EQ(etat.mutations.back()["utilisateur"], "gerant");
  // Seven deletions, d1 to d7, plus the upsert u1 give eight revisions.
  EXPECT_EQ(etat.revision, revision + 8);
}

TEST_F(ApiReplication, ABillSentLateKeepsTheTimeItWasTaken) {
  std::string jeton = ouvrir_session("gerant");
  std::string maintenant = horodatage_iso(horloge());
  struct Cas {
    std::string id, cree_le, attendu;
  } cas[] = {
      {"prise", "2023-11-14T21:50:00.000Z", "2023-11-14T21:50:00.000Z"},
      {"futur", "2099-01-01T00:00:00.000Z", maintenant},
      {"illisible", "hier soir", maintenant},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.id);
    // base_version 0 states the record does not exist yet, so each id is created fresh.
    ASSERT_EQ(upsert(jeton, {{"id", c.id}, {"cree_le", c.cree_le}}, "op-" + c.id, {{"base_version", 0}}).statut, 200);
    EXPECT_EQ(etat.tables["carte_boissons"].back()["cree_le"], c.attendu);
    // The write time is always the clock's current time, whatever creation time was sent.
    EXPECT_EQ(etat.tables["carte_boissons"].back()["modifie_le"], maintenant);
  }
}

// A settlement: the bill with its payment and the till's entry, written together or not at all.
TEST_F(ApiReplication, ASettlementWritesTheBillAndTheTillEntryTogetherOrNotAtAll) {
  std::string jeton = ouvrir_session("Caisse Bar");
  // The bill stands at version 2, last written by w2.
  etat.tables["tables_additions"] = {{{"id", "b"}, {"montant_verse", 0}, {"version_enregistrement", 2}, {"op_uuid", "w2"}}};
  etat.tables["caisse_maquis"] = json::array();
  // caisse_maquis is set by hand and not by a snapshot, so it is added to the registers
  // explicitly.
  etat.tables_registres.insert("caisse_maquis");
  // A lot of two writes: the bill at the given base and a new till entry at base 0.
  auto lot = [&](std::uint64_t base, const std::string& op) {
    return post("/api/wifi/mutate",
                {{"type", "lot"},
                 {"op_uuid", op},
                 {"ecritures",
                  {{{"table", "tables_additions"}, {"record", {{"id", "b"}, {"montant_verse", 5000}}}, {"base_version", base}},
                   {{"table", "caisse_maquis"}, {"record", {{"id", "e"}, {"montant_mvt", 5000}}}, {"base_version", 0}}}}},
                jeton);
  };

  // The bill moved on the window: nothing is written, not even the till's entry.
  Reponse conflit = lot(1, "reg-1");
  ASSERT_EQ(conflit.statut, 409) << conflit.corps;
  EXPECT_EQ(conflit.corps["table"], "tables_additions");
  EXPECT_EQ(conflit.corps["current"]["op_uuid"], "w2");
  EXPECT_TRUE(etat.tables["caisse_maquis"].empty());
  EXPECT_TRUE(etat.mutations.empty());

  Reponse r = lot(2, "reg-2");
  ASSERT_EQ(r.statut, 200) << r.corps;
  EXPECT_EQ(r.corps["records"].size(), 2u);
  EXPECT_EQ(etat.tables["tables_additions"][0]["montant_verse"], 5000);
  EXPECT_EQ(etat.tables["tables_additions"][0]["version_enregistrement"], 3);
  // The till entry, the second write, gets the lot's op id with its index 1 appended.
  EXPECT_EQ(etat.tables["caisse_maquis"][0]["op_uuid"], "reg-2.1");
  // One change for the window, holding both records.
  ASSERT_EQ(etat.mutations.size(), 1u);
  EXPECT_EQ(etat.mutations[0]["type"], "lot");
  EXPECT_EQ(etat.mutations[0]["mutations"].size(), 2u);
  // The first inner change keeps the bill it replaced, the one from w2.
  EXPECT_EQ(etat.mutations[0]["mutations"][0]["base"]["op_uuid"], "w2");

  // Sent again, long after its op id is forgotten: the bill's lineage tells it was applied.
  etat.applied_op_uuids.clear();
  Reponse encore = lot(2, "reg-2");
  EXPECT_EQ(encore.statut, 200);
  EXPECT_EQ(encore.corps["idempotent"], true);
  EXPECT_EQ(etat.tables["caisse_maquis"].size(), 1u);

  // Phones still see both after the window publishes an older copy.
  json snapshot = snapshot_exemple();
  snapshot["tables"]["caisse_maquis"] = json::array();
  // The snapshot's empty till still shows the entry, since the queued lot is laid over it.
  appliquer_snapshot(etat, snapshot);
  EXPECT_EQ(etat.tables["caisse_maquis"].size(), 1u);

  // An empty list of writes is refused; the message gives eight as the limit.
  attendre_refus(post("/api/wifi/mutate", {{"type", "lot"}, {"op_uuid", "vide"}, {"ecritures", json::array()}}, jeton), 400,
                 "Lot d'écritures vide ou trop long (8 fiches au plus).");
}

}  // namespace
// A bill created on a phone whose answer was lost, paid at the window, and resent the next
// evening after more than a thousand other changes: it must not come back unpaid.
TEST_F(ApiReplication, ACreationResentAfterItsBillMovedOnIsNeverAnOverwrite) {
  std::string jeton = ouvrir_session("caisse bar");
  json bill = {{"id", "t3"}, {"nom", "Table 3"}};
  // Base 0 creates t3, queued for the window under op-creation.
  ASSERT_EQ(upsert(jeton, bill, "op-creation", {{"base_version", 0}}).statut, 200);
  // The window took it, then the payment: its snapshot carries the paid version and its lineage.
  json snapshot = snapshot_exemple();
  // The window's paid version at 2, written by op-paiement, with op-creation in its lineage.
  snapshot["tables"]["carte_boissons"].push_back({{"id", "t3"},
                                                   {"nom", "Table 3"},
                                                   {"paye", 5000},
                                                   {"version_enregistrement", 2},
                                                   {"op_uuid", "op-paiement"},
                                                   {"ascendance", {"op-creation"}}});
  appliquer_snapshot(etat, snapshot);
  // op-creation plus 1200 others make 1201 ids; trimming to 1000 drops the 201 oldest, op-creation
  // among them.
  for (int i = 0; i < 1200; ++i) etat.applied_op_uuids.push_back("autre-" + std::to_string(i));
  while (etat.applied_op_uuids.size() > 1000) etat.applied_op_uuids.pop_front();

  // The same creation: its op id is in the record's lineage, so it is applied already.
  Reponse resent = upsert(jeton, bill, "op-creation", {{"base_version", 0}});
  EXPECT_EQ(resent.statut, 200) << resent.corps;
  EXPECT_EQ(resent.corps.value("idempotent", false), true) << resent.corps;
  // Another creation under that id: the record must not exist yet, so it is a conflict.
  Reponse autre = upsert(jeton, bill, "op-autre", {{"base_version", 0}});
  EXPECT_EQ(autre.statut, 409) << autre.corps;
  EXPECT_EQ(autre.corps["current"]["paye"], 5000);
  json* stocke = nullptr;
  for (json& l : etat.tables["carte_boissons"])
    if (l["id"] == "t3") stocke = &l;
  ASSERT_NE(stocke, nullptr);
  // The paid record is left as it was.
  EXPECT_EQ((*stocke)["paye"], 5000);
}

TEST_F(ApiReplication, APhoneWriteKeepsTheLineageAndADeletionNamesTheVersionItDeleted) {
  std::string jeton = ouvrir_session("gerant");
  json r1 = etat.tables["carte_boissons"][0];
  // Marks r1 as last written by the window under op-fenetre.
  r1["op_uuid"] = "op-fenetre";
  etat.tables["carte_boissons"][0] = r1;
  ASSERT_EQ(upsert(jeton, {{"id", "r1"}, {"nom", "Bière 65 cl"}}, "op-tel", {{"base_version", 5}}).statut, 200);
  // The phone's write keeps the replaced record's op id in its lineage.
  EXPECT_EQ(etat.tables["carte_boissons"][0]["ascendance"], (json{"op-fenetre"}));
  // The window merges against the version replaced when its own record moved meanwhile.
  EXPECT_EQ(etat.mutations.back()["base"], r1);
  EXPECT_EQ(etat.mutations.back()["record"]["ascendance"], (json{"op-fenetre"}));
  // Base 6 is the version the phone's write left, 5 plus one.
  Reponse sup = post("/api/wifi/mutate",
                     {{"type", "delete"}, {"table", "carte_boissons"}, {"id", "r1"}, {"op_uuid", "sup"}, {"base_version", 6}},
                     jeton);
  ASSERT_EQ(sup.statut, 200) << sup.corps;
  // The queued deletion names the version it deleted.
  EXPECT_EQ(etat.mutations.back()["base_version"], 6);
}

}  // namespace velmor::test
