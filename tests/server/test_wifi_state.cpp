// Sharing state: snapshots, the state file and the commands that need no listener.
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdlib>
#include <fstream>

#include "outils_test.h"
#include "server/commandes_wifi.h"
#include "server/routage.h"

namespace velmor::test {
namespace {

// Reads the whole file as raw bytes. When the file is missing, the stream starts in a failed state
// and the iterator range is empty, so the result is an empty string.
std::string lire_fichier(const std::filesystem::path& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Makes the parent folders first, so a test can plant content where the state code has not yet
// written anything. Binary mode keeps malformed contents byte for byte.
void ecrire_fichier(const std::filesystem::path& chemin, const std::string& contenu) {
  std::filesystem::create_directories(chemin.parent_path());
  std::ofstream(chemin, std::ios::binary) << contenu;
}

// Each rejected member keeps the value a fresh WifiState already has, while the well-typed members
// beside it are taken. Only app_version, comptes and invitations change here. A "tables" array is
// refused because an object is expected.
TEST(WifiState, SnapshotMembersOfTheWrongTypeAreIgnoredOneByOne) {
  WifiState etat;
  appliquer_snapshot(etat, {{"app_nom", 3},
                            {"app_version", "2.0"},
                            {"identifiant_paquet", nullptr},
                            {"structure", "texte"},
                            {"comptes", json::array({json{{"a", 1}}})},
                            {"invitations", json::array({json{{"x", 1}}})},
                            {"tables", json::array()},
                            {"tombstones", "non"},
                            {"revision", 99}});
  // app_nom was a number in the snapshot, so the fresh state's value stays.
  EXPECT_EQ(etat.app_nom, "VELMOR");
  EXPECT_EQ(etat.app_version, "2.0");
  EXPECT_EQ(etat.identifiant_paquet, "com.velmor.app");
  EXPECT_EQ(etat.structure, json::object());
  EXPECT_EQ(etat.comptes, json::array({json{{"a", 1}}}));
  EXPECT_EQ(etat.invitations, json::array({json{{"x", 1}}}));
  EXPECT_EQ(etat.tables, json::object());
  EXPECT_EQ(etat.tombstones, json::array());
  EXPECT_EQ(etat.revision, 2u);  // its own counter, never the snapshot's
  // A snapshot that is not even an object still counts as an application: each call adds one to
  // the revision, here from 2 to 3, whatever it carries.
  appliquer_snapshot(etat, json::array());
  EXPECT_EQ(etat.revision, 3u);
}

// Unlike the other members, conflits is not kept on a bad type: a value that is not an array
// clears it to an empty array.
TEST(WifiState, RecordsWaitingForAChoiceLastUntilASnapshotWithoutThem) {
  WifiState etat;
  json attente = json::array({json{{"table", "carte_boissons"}, {"id", "b1"}}});
  appliquer_snapshot(etat, {{"conflits", attente}});
  EXPECT_EQ(etat.conflits, attente);
  appliquer_snapshot(etat, {{"conflits", "non"}});
  EXPECT_EQ(etat.conflits, json::array());
}

// Snapshot tables are merged with the queued mutations, member by member, to decide which version
// of each record stays visible.
TEST(WifiState, QueuedChangesStayVisibleOverANewSnapshotUnlessThePrincipalWentPastThem) {
  WifiState etat;
  auto version = [](const char* id, const char* v, int n) {
    return json{{"id", id}, {"v", v}, {"version_enregistrement", n}};
  };
  // Op 5 names the table "", and nothing in the expected tables comes from it.
  etat.mutations = {
      {{"op_uuid", "1"}, {"type", "upsert"}, {"table", "carte_boissons"}, {"record", version("r1", "device", 3)}},
      // Taken by the principal (its op in the lineage), then superseded by a newer version.
      {{"op_uuid", "6"}, {"type", "upsert"}, {"table", "carte_boissons"}, {"record", version("r2", "device", 3)}},
      {{"op_uuid", "7"}, {"type", "upsert"}, {"table", "carte_boissons"}, {"record", version("r3", "device", 3)}},
      {{"op_uuid", "2"}, {"type", "upsert"}, {"table", "appro_casiers"}, {"record", {{"id", "n1"}}}},
      {{"op_uuid", "3"}, {"type", "delete"}, {"table", "tables_additions"}, {"id", "d1"}},
      {{"op_uuid", "4"}, {"type", "upsert"}, {"table", "clients_habitues"}, {"record", {{"id", "z"}}}},
      {{"op_uuid", "5"}, {"type", "upsert"}, {"table", ""}, {"record", {{"id", "z"}}}},
  };
  // The principal lists op 6 in r2's ascendance, so its own r2 stays visible even though its
  // version_enregistrement of 2 is below the queued 3.
  json r2 = version("r2", "payee", 2);
  r2["ascendance"] = {"6"};
  // For r3 the versions tie at 3, and the expected result keeps the principal's copy. For r1 the
  // queued 3 beats the principal's 2, so the device copy shows.
  json r3 = version("r3", "principal", 3);
  appliquer_snapshot(etat, {{"tables",
                             {{"carte_boissons", {{{"id", "r0"}}, version("r1", "principal", 2), r2, r3}},
                              {"tables_additions", {{{"id", "d1"}}, {{"id", "d2"}}, {{"id", "d1"}}}},
                              {"clients_habitues", "pas un tableau"}}}});
  // The pending delete removes both duplicate d1 rows. appro_casiers, absent from the snapshot, is
  // created holding only the queued upsert. The non-array clients_habitues is left as it came, and
  // its queued upsert is not added to it.
  EXPECT_EQ(etat.tables, (json{{"carte_boissons", {{{"id", "r0"}}, version("r1", "device", 3), r2, r3}},
                               {"tables_additions", {{{"id", "d2"}}}},
                               {"clients_habitues", "pas un tableau"},
                               {"appro_casiers", {{{"id", "n1"}}}}}));
}

// Revocation matches each session's compte_id against the snapshot's accounts. "inactif" has actif
// false and "disparu" is not listed, so both are revoked.
TEST(WifiState, SnapshotRevokesSessionsOfAccountsNoLongerActive) {
  WifiState etat;
  auto session = [](std::string compte_id) {
    return json{{"token", compte_id}, {"compte_id", compte_id}, {"revoquee", false}};
  };
  etat.sessions = {session("actif"), session("inactif"), session("disparu")};
  appliquer_snapshot(etat, {{"comptes", {{{"id", "actif"}, {"actif", true}}, {{"id", "inactif"}, {"actif", false}}}}});
  EXPECT_EQ(etat.sessions[0]["revoquee"], false);
  EXPECT_EQ(etat.sessions[1]["revoquee"], true);
  EXPECT_EQ(etat.sessions[2]["revoquee"], true);

  // While a device's account change is unpulled, the principal's accounts are ignored.
  etat.comptes_modifies = true;
  // Resets the first session so the next check would reveal a revocation caused by the empty
  // account list.
  etat.sessions[0]["revoquee"] = false;
  appliquer_snapshot(etat, {{"comptes", json::array()}});
  // The two accounts from the previous snapshot remain, so the empty list was not applied.
  EXPECT_EQ(etat.comptes.size(), 2u);
  EXPECT_EQ(etat.sessions[0]["revoquee"], false);
}

TEST(WifiState, StateFileRoundTripKeepsOnlyLiveSessions) {
  DossierTemporaire dossier;
  auto fichier = dossier.chemin() / "a" / "b" / "wifi_state.json";
  WifiState etat;
  etat.revision = 41;
  etat.applied_op_uuids = {"o1", "o2"};
  // Expires one millisecond after the save time kDebut, so it counts as live.
  json vivante = {{"token", "vivante"}, {"expire_le_ms", kDebut + 1}, {"revoquee", false}, {"derniere_activite_ms", kDebut}};
  // "expiree" has expire_le_ms equal to now, which counts as ended. "ancienne" was last used
  // 600001 ms ago, one past the 600000 ms of ten minutes, so it also leaves memory. "revoquee" was
  // used only 1000 ms ago, so it stays in memory.
  etat.sessions = {
      vivante,
      {{"token", "revoquee"}, {"expire_le_ms", kDebut + 1}, {"revoquee", true}, {"derniere_activite_ms", kDebut - 1000}},
      {{"token", "expiree"}, {"expire_le_ms", kDebut}, {"revoquee", false}, {"derniere_activite_ms", kDebut - 1}},
      {{"token", "ancienne"}, {"expire_le_ms", kDebut + 1}, {"revoquee", true}, {"derniere_activite_ms", kDebut - 600001}},
  };
  sauver_etat(etat, fichier, kDebut);
  // Ended sessions stay out of the file; in memory only until 10 minutes after their last use,
  // so that their device still learns why.
  EXPECT_EQ(json::parse(lire_fichier(fichier)),
            (json{{"applied_op_uuids", {"o1", "o2"}}, {"mutations", json::array()}, {"revision", 41}, {"sessions", {vivante}}}));
  // Left in memory, in order: vivante, revoquee, expiree.
  ASSERT_EQ(etat.sessions.size(), 3u);
  EXPECT_EQ(etat.sessions[2]["token"], "expiree");
#ifndef _WIN32
  struct stat info {};
  ASSERT_EQ(::stat(fichier.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);  // bearer tokens inside
#endif

  // The in-memory session proves that loading replaces sessions with the file's list instead of
  // appending to it.
  WifiState relu;
  relu.sessions = {{{"token", "en mémoire"}}};
  charger_etat(relu, fichier, kDebut);
  ASSERT_EQ(relu.sessions.size(), 1u);
  EXPECT_EQ(relu.sessions[0]["token"], "vivante");
  EXPECT_EQ(relu.applied_op_uuids, (std::deque<std::string>{"o1", "o2"}));
  EXPECT_EQ(relu.revision, 41u);

  // The revision only ever rises; odd members are skipped one by one.
  ecrire_fichier(fichier, R"({"revision":5,"applied_op_uuids":["a",3,"b"],"sessions":{}})");
  // Revision 5 is below 41 and is ignored. The non-string 3 is dropped from the op list. A
  // sessions object is not a list, so the previous single session stays.
  charger_etat(relu, fichier, kDebut);
  EXPECT_EQ(relu.revision, 41u);
  EXPECT_EQ(relu.applied_op_uuids, (std::deque<std::string>{"a", "b"}));
  EXPECT_EQ(relu.sessions.size(), 1u);

  // An empty file, truncated JSON, a top-level array and a negative revision each leave the state
  // untouched, without throwing.
  for (const char* contenu : {"", "{tronqué", "[1,2]", "{\"revision\":-4}"}) {
    ecrire_fichier(fichier, contenu);
    charger_etat(relu, fichier, kDebut);
    EXPECT_EQ(relu.revision, 41u) << contenu;
  }
  // A missing file and an empty path are both silent no-ops, and the op list keeps its two
  // entries.
  charger_etat(relu, dossier.chemin() / "absent.json", kDebut);
  charger_etat(relu, {}, kDebut);
  EXPECT_EQ(relu.applied_op_uuids.size(), 2u);

  // Saved again: replaced whole, nothing left beside it.
  etat.applied_op_uuids.push_back("o3");
  sauver_etat(etat, fichier, kDebut);
  EXPECT_EQ(json::parse(lire_fichier(fichier))["applied_op_uuids"], (json{"o1", "o2", "o3"}));
  // One entry in the folder means the ".tmp" file used for writing (see the disk-failure test)
  // does not linger after a successful save.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fichier.parent_path()), {}), 1);
  // A folder that cannot be made (a file stands in its way): nothing written, no throw.
  ecrire_fichier(dossier.chemin() / "fichier", "x");
  // create_directories fails because "fichier" is a regular file. The save must swallow that error
  // and leave the file's "x" as it was.
  sauver_etat(etat, dossier.chemin() / "fichier" / "wifi_state.json", kDebut);
  EXPECT_EQ(lire_fichier(dossier.chemin() / "fichier"), "x");
}

// XDG variables: Linux only; Windows asks the known-folder API.
#ifndef _WIN32
TEST(WifiState, StateFileLivesUnderTheLocalDataFolderByPackage) {
  DossierTemporaire dossier;
  // Keeps the caller's value so the environment can be restored for later tests.
  const char* ancien = std::getenv("XDG_DATA_HOME");
  std::string sauvegarde = ancien ? ancien : "";
  ::setenv("XDG_DATA_HOME", dossier.chemin().c_str(), 1);
  EXPECT_EQ(chemin_etat_par_defaut("com.velmor.kadro_pro"),
            dossier.chemin() / "VELMOR" / "com.velmor.kadro_pro" / "wifi_state.json");
  // A package name of ".." is refused and falls back to com.velmor.app, so the path cannot climb
  // out of the VELMOR folder.
  EXPECT_EQ(chemin_etat_par_defaut(".."), dossier.chemin() / "VELMOR" / "com.velmor.app" / "wifi_state.json");
  if (ancien)
    ::setenv("XDG_DATA_HOME", sauvegarde.c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
}
#endif

// dossier and horloge are declared before runtime, so they are built first and the runtime can use
// them. Each test gets fresh ones.
class CommandesWifi : public testing::Test {
 protected:
  DossierTemporaire dossier;
  Horloge horloge;
  WifiRuntime runtime{options_test(horloge, dossier.chemin())};
};

TEST_F(CommandesWifi, SnapshotUpdateRefusesInvalidJsonAndLeavesTheState) {
  // The first valid snapshot leaves revision 2, which the refusals below must not move.
  json r = maj_snapshot_wifi(runtime, {{"snapshotJson", snapshot_exemple().dump()}}).valeur();
  EXPECT_EQ(r, (json{{"ok", true}, {"revision", 2}}));
  // Empty text, truncated JSON and a bare word all fail to parse.
  for (const char* texte : {"", "{\"a\":", "nul"}) {
    SCOPED_TRACE(texte);
    auto refus = maj_snapshot_wifi(runtime, {{"snapshotJson", texte}});
    ASSERT_FALSE(refus) << "accepted";
    const std::string& message = refus.erreur().message;
    // The message must start with the French prefix, and the parser's own exception tag must not
    // leak into it.
    EXPECT_EQ(message.rfind("Snapshot JSON invalide : ", 0), 0u) << message;
    EXPECT_EQ(message.find("[json.exception"), std::string::npos) << message;
    // The prefix is 25 bytes, so more than 26 means at least two characters of parser detail
    // follow it.
    EXPECT_GT(message.size(), 26u);
  }
  EXPECT_EQ(runtime.etat.revision, 2u);
  EXPECT_EQ(runtime.etat.app_nom, "VELMOR Kadro Pro");
  // Updating the snapshot alone writes no state file.
  EXPECT_FALSE(std::filesystem::exists(runtime.fichier_etat()));
}

TEST_F(CommandesWifi, APullHandsChangesOverUntilTheWindowConfirmsThem) {
  maj_snapshot_wifi(runtime, {{"snapshotJson", snapshot_exemple().dump()}}).valeur();
  runtime.etat.mutations = {{{"op_uuid", "x"}}, {{"op_uuid", "y"}}};
  runtime.etat.comptes_modifies = true;
  // comptes_modifies is set, so the first pull also hands the current accounts over. Invitations
  // were not changed and come back null.
  json premiere = tirer_mutations_wifi(runtime, json::object()).valeur();
  EXPECT_EQ(premiere["mutations"].size(), 2u);
  EXPECT_EQ(premiere["accuse"], true);
  EXPECT_EQ(premiere["comptes_maj"], runtime.etat.comptes);
  EXPECT_TRUE(premiere["invitations_maj"].is_null());
  // Not confirmed (the window's store failed, or it was reloaded): handed over again.
  json seconde = tirer_mutations_wifi(runtime, json::object()).valeur();
  // comptes_maj is now null, so the first pull cleared the account flag even though nothing was
  // confirmed.
  EXPECT_EQ(seconde, (json{{"mutations", {{{"op_uuid", "x"}}, {{"op_uuid", "y"}}}},
                           {"accuse", true},
                           {"comptes_maj", nullptr},
                           {"invitations_maj", nullptr},
                           {"sessions", json::array()},
                           {"revision", 2},
                           {"tentatives_code", json::array()}}));
  // Only what is confirmed leaves; odd entries are ignored.
  json troisieme = tirer_mutations_wifi(runtime, {{"confirmes", {"x", 3, "inconnu"}}}).valeur();
  // Only "x" matched a queued op_uuid. The number 3 and the unknown id change nothing.
  EXPECT_EQ(troisieme["mutations"], (json{{{"op_uuid", "y"}}}));
  EXPECT_EQ(tirer_mutations_wifi(runtime, {{"confirmes", {"y"}}}).valeur()["mutations"], json::array());
  // Confirmations reach the state file, so the confirmed changes do not come back after a restart.
  EXPECT_EQ(json::parse(lire_fichier(runtime.fichier_etat()))["mutations"], json::array());
}

TEST_F(CommandesWifi, AChangeAnsweredOkSurvivesAPowerCutBeforeItsPull) {
  maj_snapshot_wifi(runtime, {{"snapshotJson", snapshot_exemple().dump()}}).valeur();
  std::string jeton =
      appel(runtime.etat, runtime.options, "POST", "/api/wifi/login", identifiants("caisse bar")).corps["token"];
  json addition = {{"id", "t7"}, {"libelle", "Table 7"}, {"total", 13500}};
  Reponse ok = appel(runtime.etat, runtime.options, "POST", "/api/wifi/mutate",
                     {{"type", "upsert"}, {"table", "tables_additions"}, {"op_uuid", "op-t7"}, {"record", addition}},
                     jeton);
  ASSERT_EQ(ok.statut, 200) << ok.corps;

  // The laptop loses power: a new runtime on the same folder, the window's snapshot without the bill.
  WifiRuntime apres{options_test(horloge, dossier.chemin())};
  maj_snapshot_wifi(apres, {{"snapshotJson", snapshot_exemple().dump()}}).valeur();
  {
    std::lock_guard verrou(apres.verrou);
    // Loading reapplies the queued mutations from the file onto the tables, so the bill shows up
    // even though the fresh snapshot lacks it.
    charger_etat(apres.etat, apres.fichier_etat(), horloge());
    // Phones see it at once, and loading twice does not double it.
    charger_etat(apres.etat, apres.fichier_etat(), horloge());
    // Exactly one row after two loads: reloading the same op does not add it a second time.
    ASSERT_EQ(apres.etat.tables["tables_additions"].size(), 1u);
    EXPECT_EQ(apres.etat.tables["tables_additions"][0]["total"], 13500);
  }
  // The reloaded mutation is queued again for the window, since it was never confirmed.
  json tire = tirer_mutations_wifi(apres, json::object()).valeur();
  ASSERT_EQ(tire["mutations"].size(), 1u);
  EXPECT_EQ(tire["mutations"][0]["op_uuid"], "op-t7");
  EXPECT_EQ(tire["mutations"][0]["record"]["total"], 13500);
  // Her phone sends it again: already applied, and still waiting for the window.
  Reponse encore = appel(apres.etat, apres.options, "POST", "/api/wifi/mutate",
                         {{"type", "upsert"}, {"table", "tables_additions"}, {"op_uuid", "op-t7"}, {"record", addition}},
                         appel(apres.etat, apres.options, "POST", "/api/wifi/login", identifiants("caisse bar"))
                             .corps["token"]
                             .get<std::string>());
  EXPECT_EQ(encore.statut, 200) << encore.corps;
  // The resent op_uuid is recognised as applied and is not queued a second time.
  EXPECT_EQ(tirer_mutations_wifi(apres, json::object()).valeur()["mutations"].size(), 1u);
}

TEST_F(CommandesWifi, AChangeTheDiskDidNotTakeIsNeverAnsweredOk) {
  maj_snapshot_wifi(runtime, {{"snapshotJson", snapshot_exemple().dump()}}).valeur();
  std::string jeton =
      appel(runtime.etat, runtime.options, "POST", "/api/wifi/login", identifiants("caisse bar")).corps["token"];
  Requete envoi;
  envoi.methode = "POST";
  envoi.chemin = "/api/wifi/mutate";
  envoi.jeton = jeton;
  envoi.corps = json{{"type", "upsert"}, {"table", "tables_additions"}, {"op_uuid", "op-t7"}, {"record", {{"id", "t7"}}}}.dump();
  // The disk refuses: the replacement file cannot be made.
  std::filesystem::path provisoire = runtime.fichier_etat();
  provisoire += ".tmp";
  // A directory at the ".tmp" path makes creating the replacement file fail, which is how the disk
  // refusal is produced.
  std::filesystem::create_directories(provisoire);
  ReponseHttp refuse = repondre(envoi, runtime);
  // The mutation is answered 503, with a body mentioning the disk, instead of 200.
  EXPECT_EQ(refuse.statut, 503);
  EXPECT_NE(refuse.corps.find("disque"), std::string::npos);

  // Room again: the phone's resend is answered once the state is on disk.
  std::filesystem::remove(provisoire);
  // The identical request succeeds once the obstacle is gone, and the op is then found in the
  // saved file.
  EXPECT_EQ(repondre(envoi, runtime).statut, 200);
  std::ifstream fichier(runtime.fichier_etat());
  std::string contenu((std::istreambuf_iterator<char>(fichier)), std::istreambuf_iterator<char>());
  EXPECT_NE(contenu.find("op-t7"), std::string::npos);
}

TEST_F(CommandesWifi, StatusListsActiveSessionsAndRevocationEndsThem) {
  maj_snapshot_wifi(runtime, {{"snapshotJson", snapshot_exemple().dump()}}).valeur();
  auto ouvrir = [&](std::string identifiant) {
    return appel(runtime.etat, runtime.options, "POST", "/api/wifi/login", identifiants(identifiant))
        .corps["token"]
        .get<std::string>();
  };
  std::string a = ouvrir("caisse bar");
  // a opens at the start, b 200000 ms later.
  horloge.avancer(200000);
  std::string b = ouvrir("gerant");
  // After another 100001 ms, a has been idle 300001 ms and b 100001 ms, against a 300000 ms limit.
  horloge.avancer(100001);  // a is idle past 5 minutes, b is not

  json statut = etat_serveur_wifi(runtime, json::object()).valeur();
  // No listener has been started, so actif is false and url_base is empty, while port and ip still
  // report the configured values.
  EXPECT_EQ(statut["actif"], false);
  EXPECT_EQ(statut["url_base"], "");
  EXPECT_EQ(statut["port"], 47820);
  EXPECT_EQ(statut["ip"], "127.0.0.1");
  ASSERT_EQ(statut["sessions"].size(), 1u);
  EXPECT_EQ(statut["sessions"][0]["token"], b);
  EXPECT_EQ(runtime.etat.sessions[0]["revoquee"], false);  // idle is marked only when used

  // Revoking returns null, and b then disappears from the status list.
  EXPECT_TRUE(revoquer_session_wifi(runtime, {{"token", b}}).valeur().is_null());
  EXPECT_TRUE(etat_serveur_wifi(runtime, json::object()).valeur()["sessions"].empty());
  // Ended sessions are not written: a idle, b revoked.
  EXPECT_EQ(json::parse(lire_fichier(runtime.fichier_etat()))["sessions"], json::array());
  // An unknown token also returns null and leaves the other sessions untouched.
  EXPECT_TRUE(revoquer_session_wifi(runtime, {{"token", "inconnu"}}).valeur().is_null());
  EXPECT_EQ(runtime.etat.sessions[0]["revoquee"], false);
  (void)a;
}

}  // namespace
}  // namespace velmor::test
