/*
 * Keeps the sharing state in step with the principal and the devices. appliquer_snapshot replaces
 * the held tables, accounts and tombstones from a full snapshot, and appliquer_changements lays a
 * partial update over them; both replay the queued device mutations so that unpulled changes stay
 * visible. Each record that moves is stamped by tracer with the freshly bumped revision, so a
 * device reads only what changed since its own revision; the journal and horizon bound how many
 * deletions are remembered. charger_etat restores sessions, applied op_uuids, queued mutations and
 * the revision from the state file; preparer_sauvegarde builds that file's bytes and
 * ecrire_sauvegarde writes them.
 */
#include "server/wifi_state.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <set>
#include <iterator>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "commun/chemins.h"
#include "commun/nettoyer_segment.h"
#include "server/json_outils.h"
#include "server/limites_api.h"
#include "server/http/plateforme.h"

namespace velmor {

namespace fs = std::filesystem;
using nlohmann::json;

// True when the record's own op_uuid matches, or when any string in its ascendance array does; a
// missing or non-array ascendance counts as no ancestors.
bool dans_lignee(const json& ligne, const std::string& op_uuid) {
  if (texte(ligne, "op_uuid") == op_uuid) return true;
  const json* ascendance = membre(ligne, "ascendance");
  if (ascendance == nullptr || !ascendance->is_array()) return false;
  for (const json& op : *ascendance)
    if (op.is_string() && op.get<std::string>() == op_uuid) return true;
  return false;
}

std::string nouvelle_epoque() {
  // Eight bytes become sixteen lowercase hex characters, high nibble first: a byte 0xa3 gives
  // "a3".
  std::array<unsigned char, 8> octets{};
  if (!plateforme::octets_aleatoires(octets)) {
    // Without randomness the start time still tells two runs apart.
    auto t = std::chrono::steady_clock::now().time_since_epoch().count();
    // Each byte takes the low eight bits of the clock count, which is then shifted, so the count
    // is spread lowest byte first.
    for (auto& o : octets) o = static_cast<unsigned char>(t), t >>= 8;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string texte_epoque;
  for (unsigned char o : octets) texte_epoque += {kHex[o >> 4], kHex[o & 15]};
  return texte_epoque;
}

void tracer(WifiState& etat, const std::string& table, const std::string& id, bool supprimee) {
  WifiState::CleFiche cle{table, id};
  // A record keeps one trace and one journal entry: the old entry and its deletion count go before
  // the new ones are added.
  if (auto it = etat.traces.find(cle); it != etat.traces.end()) {
    etat.journal.erase({it->second.revision, table, id});
    if (it->second.supprimee) --etat.traces_supprimees;
  }
  etat.traces[cle] = {etat.revision, supprimee};
  etat.journal.insert({etat.revision, table, id});
  if (supprimee) ++etat.traces_supprimees;
  // Deletions would pile up for ever: the oldest are forgotten, and a device that has not
  // read since then reads everything again.
  for (auto j = etat.journal.begin(); etat.traces_supprimees > kTracesSupprimeesMax && j != etat.journal.end();) {
    // Walks the journal from the lowest revision, skipping records that still exist, until
    // deletions are back at kTracesSupprimeesMax. For example, one deletion over the cap drops the
    // oldest deleted record, say at revision 5, and horizon becomes at least 5.
    auto t = etat.traces.find({std::get<1>(*j), std::get<2>(*j)});
    if (t == etat.traces.end() || !t->second.supprimee) {
      ++j;
      continue;
    }
    // max keeps horizon from moving back.
    etat.horizon = std::max(etat.horizon, std::get<0>(*j));
    etat.traces.erase(t);
    --etat.traces_supprimees;
    j = etat.journal.erase(j);
  }
}

namespace {

// The records that differ between two table maps (by id), and those gone from the second.
std::vector<std::pair<WifiState::CleFiche, bool>> differences(const json& avant, const json& apres) {
  // Each pair is a table and id key with true when the record is gone. Rows without an id are
  // ignored.
  std::vector<std::pair<WifiState::CleFiche, bool>> changees;
  auto lignes = [](const json& tables, const std::string& nom) -> const json* {
    auto it = tables.find(nom);
    return it != tables.end() && it->is_array() ? &*it : nullptr;
  };
  for (auto it = apres.begin(); it != apres.end(); ++it) {
    if (!it->is_array()) continue;
    std::unordered_map<std::string, const json*> anciennes;
    if (const json* a = lignes(avant, it.key()))
      for (const json& ligne : *a)
        if (std::string id = texte(ligne, "id"); !id.empty()) anciennes.emplace(std::move(id), &ligne);
    for (const json& ligne : *it) {
      std::string id = texte(ligne, "id");
      if (id.empty()) continue;
      auto trouvee = anciennes.find(id);
      // Old rows {a, b} and new rows {a', c} give (a, false) because it differs, (c, false)
      // because it is new, and then (b, true) below.
      if (trouvee == anciennes.end() || *trouvee->second != ligne) changees.push_back({{it.key(), id}, false});
      // Matched old rows are removed, so what stays in anciennes are the deleted ones.
      if (trouvee != anciennes.end()) anciennes.erase(trouvee);
    }
    for (const auto& [id, _] : anciennes) changees.push_back({{it.key(), id}, true});
  }
  // A table that is absent from the new map, or is no longer an array there, loses every record it
  // held.
  for (auto it = avant.begin(); it != avant.end(); ++it)
    if (it->is_array() && lignes(apres, it.key()) == nullptr)
      for (const json& ligne : *it)
        if (std::string id = texte(ligne, "id"); !id.empty()) changees.push_back({{it.key(), id}, true});
  return changees;
}

// Lays one queued change over a table map coming from the principal.
void rejouer_mutation(json& tables, const json& mutation) {
  // A "lot" replays its parts in order. Other types need a table; types other than upsert and
  // delete do nothing.
  std::string table = texte(mutation, "table");
  std::string type = texte(mutation, "type");
  if (type == "lot") {
    if (const json* parties = membre(mutation, "mutations"); parties != nullptr && parties->is_array())
      for (const json& partie : *parties) rejouer_mutation(tables, partie);
    return;
  }
  if (table.empty()) return;
  if (type == "upsert") {
    const json* record = membre(mutation, "record");
    if (record == nullptr) return;
    // An upsert into an unknown table creates it; a table member that is not an array drops the
    // upsert.
    if (!tables.contains(table)) tables[table] = json::array();
    json& lignes = tables[table];
    if (!lignes.is_array()) return;
    const json* id = membre(*record, "id");
    for (json& ligne : lignes) {
      const json* id_ligne = membre(ligne, "id");
      // A record without an id never matches, so it is appended below.
      if (id != nullptr && id_ligne != nullptr && *id_ligne == *id) {
        // The principal's version already holds the change, or went past it (a payment made
        // after it, a conflict settled the other way): it stands.
        if (dans_lignee(ligne, texte(mutation, "op_uuid")) ||
            entier_positif(ligne, "version_enregistrement").value_or(0) >=
                entier_positif(*record, "version_enregistrement").value_or(0))
          return;
        // Replaced only when the record's version is strictly higher: a row at version 3 stands
        // against a record at 2, and a row at 2 is replaced by one at 3. A missing version counts
        // as 0, so when neither side has one the existing row stands.
        ligne = *record;
        return;
      }
    }
    lignes.push_back(*record);
  } else if (type == "delete") {
    auto it = tables.find(table);
    if (it == tables.end() || !it->is_array()) return;
    const json* id = membre(mutation, "id");
    // Rebuilt without the matching rows; a delete without an id keeps every row.
    json gardees = json::array();
    for (json& ligne : *it) {
      const json* id_ligne = membre(ligne, "id");
      if (id != nullptr && id_ligne != nullptr && *id_ligne == *id) continue;
      gardees.push_back(std::move(ligne));
    }
    *it = std::move(gardees);
  }
}

}  // namespace

void appliquer_changements(WifiState& etat, const json& changements) {
  // The records named, as the window sends them, with the phones' unpulled changes laid over.
  json partiel = json::object();
  std::set<WifiState::CleFiche> touchees;
  if (const json* fiches = membre(changements, "fiches"); fiches != nullptr && fiches->is_object())
    for (auto it = fiches->begin(); it != fiches->end(); ++it) {
      if (!etat.tables_registres.contains(it.key()) || !it->is_array()) continue;
      json& lignes = partiel[it.key()] = json::array();
      for (const json& ligne : *it)
        if (std::string id = texte(ligne, "id"); !id.empty() && touchees.insert({it.key(), id}).second) lignes.push_back(ligne);
    }
  if (const json* parties = membre(changements, "supprimees"); parties != nullptr && parties->is_array())
    for (const json& p : *parties) {
      std::string table = texte(p, "table"), id = texte(p, "id");
      if (!etat.tables_registres.contains(table) || id.empty()) continue;
      if (!partiel.contains(table)) partiel[table] = json::array();
      // A deletion is a key with no row: after the replay it stays absent unless a queued upsert
      // brings it back.
      touchees.insert({table, id});
    }
  // Every queued mutation is replayed, but only keys in touchees are read back below, so mutations
  // on other records change nothing here.
  for (const json& mutation : etat.mutations) rejouer_mutation(partiel, mutation);

  // One bump for the whole batch: every record traced below carries the same revision.
  ++etat.revision;
  for (const auto& cle : touchees) {
    const std::string& table = cle.first;
    const std::string& id = cle.second;
    json& lignes = etat.tables[table];
    if (!lignes.is_array()) lignes = json::array();
    const json* nouvelle = nullptr;
    // When an id repeats after the replay, the last row wins.
    for (const json& l : partiel[table])
      if (texte(l, "id") == id) nouvelle = &l;
    auto actuelle = std::find_if(lignes.begin(), lignes.end(), [&](const json& l) { return texte(l, "id") == id; });
    if (nouvelle == nullptr && actuelle == lignes.end()) continue;
    // A record that ends up equal to the held one is neither rewritten nor traced, so devices do
    // not fetch it again.
    if (nouvelle != nullptr && actuelle != lignes.end() && *actuelle == *nouvelle) continue;
    if (nouvelle == nullptr)
      lignes.erase(actuelle);
    else if (actuelle == lignes.end())
      lignes.push_back(*nouvelle);
    else
      *actuelle = *nouvelle;
    // Only this table's cached encoding is dropped; the others stay valid.
    etat.cache_snapshot.tables.erase(table);
    tracer(etat, table, id, nouvelle == nullptr);
  }
  if (const json* t = membre(changements, "tombstones"); t != nullptr && t->is_array() && !t->empty()) {
    std::set<WifiState::CleFiche> nouvelles;
    for (const json& tombe : *t) nouvelles.insert({texte(tombe, "table"), texte(tombe, "id")});
    // Held tombstones with a key that the update also names are replaced; the others are kept
    // first and the new ones are appended after them. An empty array leaves the held list as it
    // is.
    json gardees = json::array();
    for (json& tombe : etat.tombstones)
      if (!nouvelles.contains({texte(tombe, "table"), texte(tombe, "id")})) gardees.push_back(std::move(tombe));
    for (const json& tombe : *t) gardees.push_back(tombe);
    etat.tombstones = std::move(gardees);
    etat.cache_snapshot.tombstones.reset();
  }
  // Unlike a full snapshot, an update without "conflits" keeps the current list.
  if (const json* c = membre(changements, "conflits"); c != nullptr && c->is_array()) etat.conflits = *c;
}

fs::path chemin_etat_par_defaut(const std::string& identifiant_paquet) {
  fs::path base = dossier_donnees_locales();
  if (base.empty()) return {};
  return base / "VELMOR" / nettoyer_segment(identifiant_paquet, "com.velmor.app") / "wifi_state.json";
}

void appliquer_snapshot(WifiState& etat, json snapshot) {
  if (est_texte(snapshot, "app_nom")) etat.app_nom = texte(snapshot, "app_nom");
  if (est_texte(snapshot, "app_version")) etat.app_version = texte(snapshot, "app_version");
  if (est_texte(snapshot, "identifiant_paquet")) etat.identifiant_paquet = texte(snapshot, "identifiant_paquet");

  bool structure_changee = false;
  if (json* s = membre_modifiable(snapshot, "structure"); s != nullptr && s->is_object()) {
    // Compared before the move: structure_changee decides below whether revision_structure follows
    // the new revision.
    structure_changee = *s != etat.structure;
    etat.structure = std::move(*s);
  }

  // While a device's account change is unpulled, the principal's older accounts would undo it.
  if (json* c = membre_modifiable(snapshot, "comptes"); c != nullptr && c->is_array() && !etat.comptes_modifies) {
    etat.comptes = std::move(*c);
    // A session whose compte_id matches no account with "actif" true is marked revoked, not
    // removed. Nothing here clears a revocation.
    for (json& session : etat.sessions) {
      if (!session.is_object()) continue;
      const json* compte_id = membre(session, "compte_id");
      bool garde = false;
      for (const json& compte : etat.comptes) {
        const json* id = membre(compte, "id");
        if (compte_id != nullptr && id != nullptr && *id == *compte_id && vrai(compte, "actif")) {
          garde = true;
          break;
        }
      }
      if (!garde) session["revoquee"] = true;
    }
  }

  if (json* i = membre_modifiable(snapshot, "invitations");
      i != nullptr && i->is_array() && !etat.invitations_modifiees)
    etat.invitations = std::move(*i);

  // Unpulled changes must not vanish from what devices see.
  std::vector<std::pair<WifiState::CleFiche, bool>> changees;
  if (json* t = membre_modifiable(snapshot, "tables"); t != nullptr && t->is_object()) {
    json tables = std::move(*t);
    // Replaying the queue before the diff keeps queued records from showing up as deletions or
    // changes they are not.
    for (const json& mutation : etat.mutations) rejouer_mutation(tables, mutation);
    changees = differences(etat.tables, tables);
    auto& cache = etat.cache_snapshot.tables;
    // A table keeps its cached encoding only when its content is equal before and after. New
    // tables have no entry to drop.
    for (auto it = cache.begin(); it != cache.end();) {
      auto ancienne = etat.tables.find(it->first);
      auto nouvelle = tables.find(it->first);
      bool inchangee = ancienne != etat.tables.end() && nouvelle != tables.end() && *ancienne == *nouvelle;
      it = inchangee ? std::next(it) : cache.erase(it);
    }
    etat.tables = std::move(tables);
    // Rebuilt from the new tables: only members that are arrays become register tables that
    // appliquer_changements accepts.
    etat.tables_registres.clear();
    for (auto it = etat.tables.begin(); it != etat.tables.end(); ++it)
      if (it.value().is_array()) etat.tables_registres.insert(it.key());
  }

  if (json* t = membre_modifiable(snapshot, "tombstones"); t != nullptr && t->is_array()) {
    if (*t != etat.tombstones) etat.cache_snapshot.tombstones.reset();
    etat.tombstones = std::move(*t);
  }

  // A snapshot without the member has no record waiting for a choice.
  if (json* c = membre_modifiable(snapshot, "conflits"); c != nullptr && c->is_array())
    etat.conflits = std::move(*c);
  else
    etat.conflits = json::array();

  // The revision is bumped even when the snapshot carries no tables. The changes are traced after
  // the bump, so they carry the new revision.
  ++etat.revision;
  for (const auto& [cle, supprimee] : changees) tracer(etat, cle.first, cle.second, supprimee);
  if (structure_changee) etat.revision_structure = etat.revision;
}

void charger_etat(WifiState& etat, const fs::path& fichier, std::int64_t maintenant) {
  // No path, an unreadable file or text that does not parse as a JSON object leaves the state
  // untouched.
  if (fichier.empty()) return;
  std::ifstream entree(fichier, std::ios::binary);
  if (!entree) return;
  std::string contenu((std::istreambuf_iterator<char>(entree)), std::istreambuf_iterator<char>());
  json doc = json::parse(contenu, nullptr, false);
  if (!doc.is_object()) return;

  if (const json* s = membre(doc, "sessions"); s != nullptr && s->is_array()) {
    json gardees = json::array();
    for (const json& session : *s)
      if (!vrai(session, "revoquee") && millisecondes(session, "expire_le_ms") > maintenant) gardees.push_back(session);
    etat.sessions = std::move(gardees);
  }
  if (const json* a = membre(doc, "applied_op_uuids"); a != nullptr && a->is_array()) {
    // The list on disk replaces the one held; it is not merged.
    etat.applied_op_uuids.clear();
    for (const json& op : *a)
      if (op.is_string()) etat.applied_op_uuids.push_back(op.get<std::string>());
  }
  // Changes answered OK and not yet confirmed by the window: they survive a power cut and
  // are handed over again. Those already held (a stop and start in one run) are not doubled.
  if (const json* m = membre(doc, "mutations"); m != nullptr && m->is_array()) {
    std::set<std::string> tenues;
    for (const json& mutation : etat.mutations) tenues.insert(texte(mutation, "op_uuid"));
    for (const json& mutation : *m) {
      std::string op = texte(mutation, "op_uuid");
      // Mutations without an op_uuid are skipped, as are ones already held.
      if (op.empty() || !tenues.insert(op).second) continue;
      // Laid straight over the held tables without tracing; the horizon set below makes up for
      // that.
      rejouer_mutation(etat.tables, mutation);
      etat.mutations.push_back(mutation);
    }
    // The replay may have touched any table, so every cached encoding goes.
    etat.invalider_cache();
  }
  // The revision only moves forward, so revisions that devices already saw are not handed out
  // again.
  if (auto r = entier_positif(doc, "revision"); r && *r > etat.revision) etat.revision = *r;
  // The changes replayed above were not traced: devices read everything once.
  etat.horizon = etat.revision;
  // A lock waits for the owner, through restarts too.
  if (const json* v = membre(doc, "identifiants_verrouilles")) etat.limites.connexions.restaurer(*v);
}

void elaguer_sessions(WifiState& etat, std::int64_t maintenant) {
  json gardees = json::array();
  for (json& session : etat.sessions) {
    // A finished session stays until its idle time passes kGardeSessionFinieMs. For example, with
    // a window of W ms, a revoked session last active W + 1 ms ago is dropped.
    bool finie = !session.is_object() || !session_active(session, maintenant);
    if (finie && inactivite_ms(millisecondes(session, "derniere_activite_ms"), maintenant) > kGardeSessionFinieMs)
      continue;
    gardees.push_back(std::move(session));
  }
  etat.sessions = std::move(gardees);
}

std::optional<SauvegardeEtat> preparer_sauvegarde(WifiState& etat, const fs::path& fichier, std::int64_t maintenant) {
  // The flag is cleared even when there is no path, so a missing state file does not keep the
  // request pending.
  etat.sauvegarde_demandee = false;
  elaguer_sessions(etat, maintenant);
  if (fichier.empty()) return std::nullopt;
  json doc = {{"applied_op_uuids", etat.applied_op_uuids},
              {"mutations", etat.mutations},
              {"revision", etat.revision},
              {"sessions", sessions_actives(etat, maintenant)}};
  // The lock member is written only when there are locks.
  if (json verrous = etat.limites.connexions.verrous(); !verrous.empty()) doc["identifiants_verrouilles"] = verrous;
  return SauvegardeEtat{fichier, json_texte(doc)};
}

bool ecrire_sauvegarde(const SauvegardeEtat& sauvegarde) {
  std::error_code ec;
  // A failure here is ignored; remplacer_fichier then reports it.
  fs::create_directories(sauvegarde.fichier.parent_path(), ec);
  // Bearer tokens are inside: readable by the user only. Replaced whole, so that a crash
  // never leaves a truncated file whose lost op_uuids would let changes apply twice.
  return plateforme::remplacer_fichier(sauvegarde.fichier, sauvegarde.octets);
}

bool sauver_etat(WifiState& etat, const fs::path& fichier, std::int64_t maintenant) {
  auto s = preparer_sauvegarde(etat, fichier, maintenant);
  // Without a path there is nothing to write, which counts as success.
  return !s || ecrire_sauvegarde(*s);
}

std::uint64_t inactivite_ms(std::int64_t derniere_activite, std::int64_t maintenant) {
  if (derniere_activite > maintenant) return 0;
  // Unsigned: a forged very old time must not overflow.
  return static_cast<std::uint64_t>(maintenant) - static_cast<std::uint64_t>(derniere_activite);
}

bool session_active(const json& session, std::int64_t maintenant) {
  if (vrai(session, "revoquee")) return false;
  // An expiry equal to now already counts as expired.
  if (millisecondes(session, "expire_le_ms") <= maintenant) return false;
  return inactivite_ms(millisecondes(session, "derniere_activite_ms"), maintenant) <= kInactiviteMaxMs;
}

json sessions_actives(const WifiState& etat, std::int64_t maintenant) {
  json actives = json::array();
  for (const json& session : etat.sessions)
    if (session.is_object() && session_active(session, maintenant)) actives.push_back(session);
  return actives;
}

json document_statut(const WifiState& etat, bool actif, std::int64_t maintenant) {
  return {{"actif", actif},
          {"ip", etat.ip},
          {"port", etat.port},
          {"url_base", actif ? "http://" + etat.ip + ":" + std::to_string(etat.port) : ""},
          {"sessions", sessions_actives(etat, maintenant)},
          {"revision", etat.revision},
          {"tentatives_code", etat.limites.codes.resume(maintenant)},
          {"identifiants_verrouilles", etat.limites.connexions.verrous()}};
}

}  // namespace velmor
