#pragma once
// Sharing state kept by the server: the principal's snapshot, devices' sessions and
// the queue of accepted changes, plus the operations that read or change it as a whole.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <utility>

#include "commun/version.h"
#include "server/limites.h"

namespace velmor {

// A random name for a run of the sharing state.
std::string nouvelle_epoque();

struct WifiState {
  std::string app_nom = "VELMOR";
  std::string app_version{version_application};
  std::string identifiant_paquet = "com.velmor.app";
  nlohmann::json comptes = nlohmann::json::array();
  nlohmann::json invitations = nlohmann::json::array();
  nlohmann::json tombstones = nlohmann::json::array();
  // Records whose change waits for the owner's choice ({table, id}): devices mark them.
  nlohmann::json conflits = nlohmann::json::array();
  nlohmann::json sessions = nlohmann::json::array();
  nlohmann::json mutations = nlohmann::json::array();
  std::deque<std::string> applied_op_uuids;
  std::string ip = "127.0.0.1";
  nlohmann::json structure = nlohmann::json::object();
  nlohmann::json tables = nlohmann::json::object();
  std::uint64_t revision = 1;
  std::uint16_t port = 47820;
  bool comptes_modifies = false;
  bool invitations_modifiees = false;

  // Wrong codes and PINs, by client address; only existing accounts ever get an entry.
  Limites limites;
  // The register tables the principal's last snapshot named: changes go to no other.
  std::set<std::string> tables_registres;
  // A change that the state file must keep (a sign-in, a sign-out, an applied change).
  bool sauvegarde_demandee = false;

  // Encoded text of each table and of `tombstones`, reused by every snapshot read until
  // that part changes: the principal republishes every 2 s, mostly unchanged, and
  // re-encoding megabytes under the mutex would stall everyone. Code that changes
  // `tables` or `tombstones` drops the entries it touched.
  struct CacheSnapshot {
    std::map<std::string, std::shared_ptr<const std::string>> tables;
    std::shared_ptr<const std::string> tombstones;
  } cache_snapshot;
  void invalider_cache() { cache_snapshot = {}; }

  // This run of the state: a device's revision from another run means nothing here.
  std::string epoque = nouvelle_epoque();
  // The revision at which each record last changed or was deleted, so that a device holding
  // revision N reads only what moved since. `journal` orders the same entries by revision.
  struct Trace {
    std::uint64_t revision = 0;
    bool supprimee = false;
  };
  using CleFiche = std::pair<std::string, std::string>;  // table, id
  std::map<CleFiche, Trace> traces;
  std::set<std::tuple<std::uint64_t, std::string, std::string>> journal;
  std::size_t traces_supprimees = 0;
  // Changes before this revision are no longer traced: a device older than it reads everything.
  std::uint64_t horizon = 0;
  // Last revision at which the letterhead changed (it may hold images: sent only when it moved).
  std::uint64_t revision_structure = 0;
};

// Notes that a record changed (or was deleted) at the current revision.
void tracer(WifiState& etat, const std::string& table, const std::string& id, bool supprimee);

// Whether `op_uuid` wrote this version of a record or one it descends from (its lineage).
bool dans_lignee(const nlohmann::json& ligne, const std::string& op_uuid);

// Path of the state file for a package identifier; an empty path means no state file.
using CheminEtat = std::function<std::filesystem::path(const std::string& identifiant_paquet)>;

// Default location: <local data folder>/VELMOR/<cleaned package id>/wifi_state.json,
// or an empty path when the local data folder is unknown.
std::filesystem::path chemin_etat_par_defaut(const std::string& identifiant_paquet);

// Takes the snapshot by value: pass it with std::move to avoid copying its tables.
void appliquer_snapshot(WifiState& etat, nlohmann::json snapshot);
// Lays what changed on the window over the snapshot held: the records it names (or their
// deletion), their tombstones and the records waiting for a choice. Tables the last full
// snapshot did not name are ignored; phones' unpulled changes stay laid over.
void appliquer_changements(WifiState& etat, const nlohmann::json& changements);
void charger_etat(WifiState& etat, const std::filesystem::path& fichier, std::int64_t maintenant);

// The state file's bytes, built with the mutex held and written once it is released, so
// that nobody waits on the disk for the state.
struct SauvegardeEtat {
  std::filesystem::path fichier;
  std::string octets;
  std::uint64_t numero = 0;  // order of preparation: an older one is never written over a newer
};
// Drops the sessions ended long ago, then builds the file (live sessions only); nullopt
// without a path.
std::optional<SauvegardeEtat> preparer_sauvegarde(WifiState& etat, const std::filesystem::path& fichier,
                                                  std::int64_t maintenant);
// Creates the folder and replaces the file; errors are ignored.
// False when the file could not be replaced (a full disk): the previous one stays whole.
bool ecrire_sauvegarde(const SauvegardeEtat& sauvegarde);
// Both at once, for callers that own the state alone.
bool sauver_etat(WifiState& etat, const std::filesystem::path& fichier, std::int64_t maintenant);

// Drops the sessions ended more than kGardeSessionFinieMs ago.
void elaguer_sessions(WifiState& etat, std::int64_t maintenant);

// Idle time of a session: 0 when its last activity is in the future.
std::uint64_t inactivite_ms(std::int64_t derniere_activite, std::int64_t maintenant);
bool session_active(const nlohmann::json& session, std::int64_t maintenant);
nlohmann::json sessions_actives(const WifiState& etat, std::int64_t maintenant);
nlohmann::json document_statut(const WifiState& etat, bool actif, std::int64_t maintenant);

}  // namespace velmor
