/*
 * Serves the shared tables to signed-in devices and applies their writes. api_snapshot and
 * api_changements verify the session first. A full snapshot is sent as pieces, with each table's
 * encoded text cached in etat.cache_snapshot. api_changements instead reads the journal of
 * (revision, table, id) entries and the traces to send only what changed since a revision of the
 * same epoch. api_mutate checks role, sizes, table and repeated op ids, then handles an upsert, a
 * delete or a batch. controler vets each record before appliquer writes it, and
 * changement_applique records the op id, advances the revision, drops stale caches and requests a
 * save.
 */
#include "server/api_replication.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "server/api_connexion.h"
#include "server/api_outils.h"
#include "server/limites_api.h"

namespace velmor {

using nlohmann::json;

namespace {

// Shared ownership lets a piece sit in the cache and in several answers without copying the text.
std::shared_ptr<const std::string> texte_partage(std::string texte) {
  return std::make_shared<const std::string>(std::move(texte));
}

// Drops every tombstone for this table and id, with ids compared as JSON values, by rebuilding the
// array.
void retirer_tombstones(json& tombstones, const std::string& table, const json& id) {
  json gardees = json::array();
  for (json& t : tombstones) {
    const json* id_t = membre(t, "id");
    if (texte(t, "table") == table && id_t != nullptr && *id_t == id) continue;
    gardees.push_back(std::move(t));
  }
  tombstones = std::move(gardees);
}

// The lineage of a version written over `precedent`, as the window writes it: its op id first.
json lignee_apres(const json& precedent) {
  // The replaced version's op id comes first, then its ancestors without duplicates, capped at
  // kAscendanceMax. For example, op "b" with ascendance ["a","b","c"] gives ["b","a","c"].
  json lignee = json::array();
  if (std::string op = texte(precedent, "op_uuid"); !op.empty()) lignee.push_back(op);
  if (const json* a = membre(precedent, "ascendance"); a != nullptr && a->is_array())
    for (const json& op : *a)
      if (op.is_string() && lignee.size() < kAscendanceMax && std::find(lignee.begin(), lignee.end(), op) == lignee.end())
        lignee.push_back(op);
  return lignee;
}

void changement_applique(WifiState& etat, const std::string& table, const std::string& op_uuid) {
  etat.applied_op_uuids.push_back(op_uuid);
  while (etat.applied_op_uuids.size() > kOpUuidsMax) etat.applied_op_uuids.pop_front();
  ++etat.revision;
  // Only this table's cached text and the tombstones' text are dropped. Other tables keep theirs.
  etat.cache_snapshot.tables.erase(table);
  etat.cache_snapshot.tombstones.reset();
  sauver(etat);
}

}  // namespace

namespace {

// The whole snapshot as the session's account reads it.
ReponseHttp reponse_snapshot(WifiState& etat, const json& compte, std::int64_t maintenant) {
  std::string debut = json_texte(json{{"ok", true},
                                      {"complet", true},
                                      {"revision", etat.revision},
                                      {"epoque", etat.epoque},
                                      {"structure", etat.structure},
                                      {"compte", compte_public(compte)},
                                      {"conflits", etat.conflits},
                                      {"heure_ms", maintenant}});
  // The separator is empty before the first table and a comma after it.
  debut.pop_back();  // its closing brace: the tables follow
  debut += ",\"tables\":{";
  ReponseHttp reponse{200, kTypeJson, std::move(debut)};

  // The tables are the bulk of the answer: each is encoded once and then shared.
  auto& cache = etat.cache_snapshot;
  std::string separateur;
  for (auto it = etat.tables.begin(); it != etat.tables.end(); ++it) {
    // A missing cache entry is created here and filled on first use.
    auto& texte_table = cache.tables[it.key()];
    if (!texte_table) texte_table = texte_partage(json_texte(it.value()));
    reponse.suite.push_back(texte_partage(separateur + json_texte(it.key()) + ":"));
    reponse.suite.push_back(texte_table);
    separateur = ",";
  }
  if (!cache.tombstones) cache.tombstones = texte_partage(json_texte(etat.tombstones));
  reponse.suite.push_back(texte_partage("},\"tombstones\":"));
  reponse.suite.push_back(cache.tombstones);
  reponse.suite.push_back(texte_partage("}"));
  return reponse;
}

}  // namespace

ReponseHttp api_snapshot(const Requete& requete, WifiState& etat, std::int64_t maintenant) {
  auto verif = verifier_session(etat, requete.jeton, maintenant);
  if (!verif) return refus(verif.erreur());
  return reponse_snapshot(etat, verif->compte, maintenant);
}

ReponseHttp api_changements(const Requete& requete, WifiState& etat, std::int64_t maintenant) {
  auto verif = verifier_session(etat, requete.jeton, maintenant);
  if (!verif) return refus(verif.erreur());
  std::string texte_depuis = parametre_requete(requete.requete, "depuis");
  std::uint64_t depuis = 0;
  // At most 19 digits, so stoull cannot overflow: 9999999999999999999 is below 2^64 ≈ 1.8·10^19.
  bool lisible = !texte_depuis.empty() && texte_depuis.size() <= 19 &&
                 std::all_of(texte_depuis.begin(), texte_depuis.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (lisible) depuis = std::stoull(texte_depuis);
  // A revision of another run, older than what is traced, or unknown: everything, once.
  if (!lisible || parametre_requete(requete.requete, "epoque") != etat.epoque || depuis < etat.horizon ||
      depuis > etat.revision)
    return reponse_snapshot(etat, verif->compte, maintenant);

  std::map<std::string, std::set<std::string>> changees;
  json supprimees = json::array();
  std::set<std::pair<std::string, std::string>> cles_supprimees;
  // The journal is ordered by revision, then table, then id. Entries at revision `depuis` with
  // non-empty names sort after the bound, which is why the check below is needed.
  for (auto it = etat.journal.upper_bound({depuis, std::string(), std::string()}); it != etat.journal.end(); ++it) {
    if (std::get<0>(*it) <= depuis) continue;
    const auto& [revision, table, id] = *it;
    auto trace = etat.traces.find({table, id});
    // A key whose trace says it was deleted is listed as deleted. Any other key is collected per
    // table, with repeats merged by the set.
    if (trace != etat.traces.end() && trace->second.supprimee) {
      supprimees.push_back(json{{"table", table}, {"id", id}});
      cles_supprimees.insert({table, id});
    } else {
      changees[table].insert(id);
    }
  }
  json fiches = json::object();
  for (const auto& [table, ids] : changees) {
    json lignes = json::array();
    // Rows are matched by their id read as text. A table that is missing or not an array yields an
    // empty list.
    if (auto t = etat.tables.find(table); t != etat.tables.end() && t->is_array())
      for (const json& ligne : *t)
        if (ids.contains(texte(ligne, "id"))) lignes.push_back(ligne);
    fiches[table] = std::move(lignes);
  }
  json tombstones = json::array();
  // Only the tombstones of keys reported as deleted are sent.
  if (!cles_supprimees.empty())
    for (const json& t : etat.tombstones)
      if (cles_supprimees.contains({texte(t, "table"), texte(t, "id")})) tombstones.push_back(t);
  json corps{{"ok", true},
             {"complet", false},
             {"revision", etat.revision},
             {"epoque", etat.epoque},
             {"compte", compte_public(verif->compte)},
             {"conflits", etat.conflits},
             {"heure_ms", maintenant},
             {"fiches", std::move(fiches)},
             {"supprimees", std::move(supprimees)},
             {"tombstones", std::move(tombstones)}};
  // The structure is sent only when it changed after `depuis`.
  if (etat.revision_structure > depuis) corps["structure"] = etat.structure;
  return reponse_json(200, corps);
}

namespace {

// One record a phone writes: checked against the tables before anything changes, so a batch of them
// is applied whole or not at all.
struct Ecriture {
  std::string table;
  const json* record = nullptr;
  // The version the phone based its write on. When absent, the write is never held as a conflict.
  std::optional<std::uint64_t> base;
  std::string op_uuid;
};

// Returns the first row whose id equals `id` as JSON, or null when the table is missing or not an
// array.
json* chercher(WifiState& etat, const std::string& table, const json& id) {
  auto it = etat.tables.find(table);
  if (it == etat.tables.end() || !it->is_array()) return nullptr;
  for (json& ligne : *it) {
    const json* id_ligne = membre(ligne, "id");
    if (id_ligne != nullptr && *id_ligne == id) return &ligne;
  }
  return nullptr;
}

enum class Issue { aller, deja, conflit };

struct Controle {
  Issue issue = Issue::aller;
  // The record as it stands, for a conflict's answer.
  const json* actuel = nullptr;
};

// Whether the write may go, was applied already, or meets a newer version; a malformed one is refused.
Resultat<Controle> controler(WifiState& etat, const Ecriture& e, bool force) {
  // Checks run from the cheapest to the table scan, and each failure is a 400 with no change made.
  if (e.table.empty()) return echec("Paramètres de mutation incomplets (table/op_uuid).", 400);
  if (e.table.size() > kIdentifiantMax || (e.record != nullptr && texte(*e.record, "id").size() > kIdentifiantMax))
    return echec("Paramètres de mutation trop longs (table/op_uuid/id : 128 octets au plus).", 400);
  if (!etat.tables_registres.contains(e.table)) return echec("Table de registre inconnue sur l'appareil maître.", 400);
  if (e.record == nullptr || !e.record->is_object()) return echec("Enregistrement manquant.", 400);
  if (texte(*e.record, "id").empty()) return echec("Identifiant d'enregistrement manquant.", 400);
  auto it_table = etat.tables.find(e.table);
  if (it_table != etat.tables.end() && !it_table->is_array()) return echec("Table de données invalide sur l'appareil maître.", 400);
  const json* trouve = chercher(etat, e.table, (*e.record)["id"]);
  // Beyond the op ids remembered, the record's own lineage tells a change already applied; a
  // creation (base 0) resent after the bill moved on is then a conflict, never an overwrite.
  if (trouve != nullptr && dans_lignee(*trouve, e.op_uuid)) return Controle{Issue::deja, trouve};
  // For example, base 2 against stored version 3 is a conflict, while base 3 goes ahead. A row
  // without a version counts as 1, and `force` skips this check.
  if (trouve != nullptr && e.base && !force && *e.base < entier_positif(*trouve, "version_enregistrement").value_or(1))
    return Controle{Issue::conflit, trouve};
  return Controle{Issue::aller, trouve};
}

ReponseHttp reponse_conflit(const WifiState& etat, const std::string& table, const json& actuel) {
  // The 409 carries the record as stored, so the device can merge or retry against it.
  return reponse_json(409, json{{"ok", false},
                                {"conflict", true},
                                {"erreur", "Conflit de version : cette fiche a été modifiée ailleurs."},
                                {"table", table},
                                {"current", actuel},
                                {"revision", etat.revision}});
}

// Writes a checked record; returns the change as the window pulls it (with the version it replaced).
json appliquer(WifiState& etat, const Ecriture& e, const std::string& auteur, const std::string& horodatage) {
  const json& record = *e.record;
  json* trouve = chercher(etat, e.table, record["id"]);
  std::uint64_t version = 1;
  if (trouve != nullptr) {
    std::uint64_t actuelle = entier_positif(*trouve, "version_enregistrement").value_or(1);
    // The new version is one past the larger of the stored version and the base, unless that
    // larger value is already UINT64_MAX, in which case it is kept. For example, stored 3 and base
    // 5 give 6. A new row gets 1.
    std::uint64_t plus_grande = std::max(actuelle, e.base.value_or(actuelle));
    version = plus_grande == UINT64_MAX ? plus_grande : plus_grande + 1;
  }
  json stocke = record;
  stocke["version_enregistrement"] = version;
  stocke["op_uuid"] = e.op_uuid;
  // A bill taken offline keeps the time it was taken (stamped on the principal's clock), so it
  // counts in the evening it belongs to; a time ahead of ours counts as now.
  std::string prise = texte(record, "cree_le");
  // The text comparison works because both values have the same fixed ISO shape.
  if (!est_horodatage_iso(prise) || prise > horodatage) prise = horodatage;
  // An update keeps the row's original creation time when it has one as text.
  stocke["cree_le"] = trouve != nullptr && est_texte(*trouve, "cree_le") ? texte(*trouve, "cree_le") : prise;
  stocke["modifie_le"] = horodatage;
  stocke["est_formation"] = false;
  if (trouve != nullptr) stocke["ascendance"] = lignee_apres(*trouve);
  json mutation{{"op_uuid", e.op_uuid}, {"type", "upsert"}, {"table", e.table}, {"record", stocke}, {"utilisateur", auteur}};
  if (trouve != nullptr) {
    // The version replaced: the window merges field by field against it when it moved meanwhile.
    mutation["base"] = *trouve;
    *trouve = stocke;
  } else {
    // A registered table that is not yet in the data is created on its first write.
    if (!etat.tables.contains(e.table)) etat.tables[e.table] = json::array();
    etat.tables[e.table].push_back(stocke);
  }
  // Writing a record lifts any tombstone left by an earlier deletion of it.
  retirer_tombstones(etat.tombstones, e.table, stocke["id"]);
  return mutation;
}

ReponseHttp deja_applique(const WifiState& etat) {
  return reponse_json(200, json{{"ok", true}, {"idempotent", true}, {"revision", etat.revision}});
}

// Several records written together (a settlement: the bill and the till's entry): all or none.
ReponseHttp mutate_lot(const json& corps, WifiState& etat, const std::string& op_uuid, bool force, const std::string& auteur,
                       std::int64_t maintenant) {
  const json* parties = membre(corps, "ecritures");
  // A body without a non-empty ecritures array, or with more than kEcrituresParLotMax parts, is
  // refused.
  if (parties == nullptr || !parties->is_array() || parties->empty() || parties->size() > kEcrituresParLotMax)
    return refus(400, "Lot d'écritures vide ou trop long (8 fiches au plus).");
  std::vector<Ecriture> ecritures;
  for (std::size_t i = 0; i < parties->size(); ++i) {
    const json& p = (*parties)[i];
    // Each part gets a derived op id, the batch op id plus its index: "x.0", "x.1"… A part's base
    // comes from its own base_version.
    Ecriture e{texte(p, "table"), membre(p, "record"), entier_positif(p, "base_version"), op_uuid + "." + std::to_string(i)};
    ecritures.push_back(std::move(e));
  }
  // Every part is checked before any is written. The first refusal, repeat or conflict answers for
  // the whole batch.
  for (const Ecriture& e : ecritures) {
    auto c = controler(etat, e, force);
    if (!c) return refus(c.erreur());
    if (c->issue == Issue::deja) return deja_applique(etat);
    if (c->issue == Issue::conflit) return reponse_conflit(etat, e.table, *c->actuel);
  }
  std::string horodatage = horodatage_iso(maintenant);
  // The batch entry is filed under the first part's table.
  json lot{{"op_uuid", op_uuid}, {"type", "lot"}, {"table", ecritures.front().table}, {"utilisateur", auteur}, {"mutations", json::array()}};
  json records = json::array();
  for (const Ecriture& e : ecritures) {
    json m = appliquer(etat, e, auteur, horodatage);
    records.push_back(m["record"]);
    // Each part's table cache is dropped, since changement_applique clears only the first table.
    etat.cache_snapshot.tables.erase(e.table);
    lot["mutations"].push_back(std::move(m));
  }
  etat.mutations.push_back(std::move(lot));
  // Only the batch op id joins the applied list, and the revision advances once for the whole
  // batch.
  changement_applique(etat, ecritures.front().table, op_uuid);
  for (std::size_t i = 0; i < ecritures.size(); ++i) tracer(etat, ecritures[i].table, texte(records[i], "id"), false);
  return reponse_json(200, json{{"ok", true}, {"records", records}, {"revision", etat.revision}});
}

}  // namespace

ReponseHttp api_mutate(const Requete& requete, const json& corps, WifiState& etat, std::int64_t maintenant) {
  auto verif = verifier_session(etat, requete.jeton, maintenant);
  if (!verif) return refus(verif.erreur());
  const json& compte = verif->compte;

  // An account without a role as text is treated as read-only. One without an identifier writes as
  // "collab".
  std::string role = est_texte(compte, "role") ? texte(compte, "role") : "lecteur";
  std::string auteur = est_texte(compte, "identifiant") ? texte(compte, "identifiant") : "collab";
  std::string type = texte(corps, "type");
  std::string table = texte(corps, "table");
  std::string op_uuid = texte(corps, "op_uuid");
  bool force = vrai(corps, "force");

  if (role == "lecteur") return refus(403, "Rôle Lecteur : accès strictement en lecture seule.");
  if (role == "operateur" && type == "delete")
    return refus(403, "Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire.");
  // A batch names its tables per part, so only it may omit the top-level table.
  if ((table.empty() && type != "lot") || op_uuid.empty()) return refus(400, "Paramètres de mutation incomplets (table/op_uuid).");
  // Every identifier is kept in memory and in the state file: a long one would make both grow.
  const json* record = membre(corps, "record");
  // For an upsert the id length comes from the record, otherwise from the body.
  std::size_t longueur_id = texte(type == "upsert" && record != nullptr ? *record : corps, "id").size();
  if (table.size() > kIdentifiantMax || op_uuid.size() > kIdentifiantMax || longueur_id > kIdentifiantMax)
    return refus(400, "Paramètres de mutation trop longs (table/op_uuid/id : 128 octets au plus).");
  // A batch's tables are checked part by part in controler.
  if (type != "lot" && !etat.tables_registres.contains(table))
    return refus(400, "Table de registre inconnue sur l'appareil maître.");
  // A repeated op id gets the idempotent success without any change.
  if (std::find(etat.applied_op_uuids.begin(), etat.applied_op_uuids.end(), op_uuid) != etat.applied_op_uuids.end())
    return deja_applique(etat);

  if (type == "lot") return mutate_lot(corps, etat, op_uuid, force, auteur, maintenant);

  std::string horodatage = horodatage_iso(maintenant);

  if (type == "upsert") {
    Ecriture e{table, record, entier_positif(corps, "base_version"), op_uuid};
    auto c = controler(etat, e, force);
    if (!c) return refus(c.erreur());
    if (c->issue == Issue::deja) return deja_applique(etat);
    if (c->issue == Issue::conflit) return reponse_conflit(etat, table, *c->actuel);
    json mutation = appliquer(etat, e, auteur, horodatage);
    // The stored record is copied out before the mutation is moved into the log.
    json stocke = mutation["record"];
    etat.mutations.push_back(std::move(mutation));
    changement_applique(etat, table, op_uuid);
    tracer(etat, table, texte(stocke, "id"), false);
    return reponse_json(200, json{{"ok", true}, {"record", stocke}, {"revision", etat.revision}});
  }

  if (type == "delete") {
    std::string id = texte(corps, "id");
    if (id.empty()) return refus(400, "Identifiant à supprimer manquant.");
    auto it_table = etat.tables.find(table);
    if (it_table != etat.tables.end() && it_table->is_array()) {
      json gardees = json::array();
      for (json& ligne : *it_table) {
        const json* id_ligne = membre(ligne, "id");
        // Only rows whose id is the same text are removed. Rows with a non-string id are always
        // kept.
        if (id_ligne != nullptr && id_ligne->is_string() && id_ligne->get<std::string>() == id) continue;
        gardees.push_back(std::move(ligne));
      }
      *it_table = std::move(gardees);
    }
    // Any earlier tombstone for this key is replaced, so one remains. A tombstone is written even
    // when no row was removed.
    retirer_tombstones(etat.tombstones, table, json(id));
    etat.tombstones.push_back(json{{"table", table}, {"id", id}, {"deleted_at", horodatage}, {"deleted_by", auteur}});
    // With the time it was made (queued offline, it may arrive much later): the principal keeps a
    // record it wrote after the deletion. A device's clock ahead of ours counts as now.
    std::string faite_le = horodatage;
    // Only a well-formed time earlier than now is kept, compared as text.
    if (std::string cree = texte(corps, "cree_le"); est_horodatage_iso(cree) && cree < horodatage) faite_le = cree;
    json suppression = {{"op_uuid", op_uuid}, {"type", "delete"}, {"table", table},
                        {"id", id},           {"utilisateur", auteur}, {"deleted_at", faite_le}};
    // The version the device deleted: the window compares versions, never the device's clock.
    if (auto base = entier_positif(corps, "base_version")) suppression["base_version"] = *base;
    etat.mutations.push_back(std::move(suppression));
    changement_applique(etat, table, op_uuid);
    tracer(etat, table, id, true);
    return reponse_json(200, json{{"ok", true}, {"revision", etat.revision}});
  }

  // Any type other than upsert, delete or lot ends here.
  return refus(400, "Type de mutation inconnu.");
}

}  // namespace velmor
