#pragma once
// The JSON endpoints under /api/wifi/: plain functions over a parsed request and the
// sharing state, so they can be tested without sockets.

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

#include "server/requete.h"
#include "server/wifi_runtime.h"

namespace velmor {

// The five register tables, as the page's catalogue names them; changes go to no other.
inline constexpr std::array<std::string_view, 5> kTablesRegistres = {
    "carte_boissons", "tables_additions", "clients_habitues", "appro_casiers", "caisse_maquis"};
// Longest `table`, `op_uuid` and record `id` of a change, in bytes.
inline constexpr std::size_t kIdentifiantMax = 128;

// Anything but a JSON object (invalid, empty, another kind of value, or nested deeper
// than kProfondeurJsonMax) reads as {}.
inline constexpr std::size_t kProfondeurJsonMax = 64;
nlohmann::json lire_corps_json(std::string_view corps);

bool est_route_api(std::string_view methode, std::string_view chemin);

// Answers one API request. Call with the state's mutex held, the body already decoded
// by lire_corps_json. Never throws: anything unexpected becomes a JSON refusal.
// Uses options.horloge (required) and options.chemin_etat (empty: no state file).
ReponseHttp repondre_api(const Requete& requete, const nlohmann::json& corps, WifiState& etat,
                         const OptionsWifi& options);

// 64 lower-case hexadecimal characters from the system's secure random source.
std::string generer_jeton();

// The account without its salt and digests: the only form that leaves over the network.
nlohmann::json compte_public(const nlohmann::json& compte);

// YYYY-MM-DDTHH:MM:SS.mmmZ in UTC.
std::string horodatage_iso(std::int64_t ms);

// Value of the first query pair named exactly `nom`, '+' and %XX decoded, invalid UTF-8
// replaced; empty when absent.
std::string parametre_requete(std::string_view requete, std::string_view nom);

struct SessionVerifiee {
  std::size_t index;
  nlohmann::json compte;
};
struct RefusSession {
  int statut;
  std::string erreur;
};
std::variant<SessionVerifiee, RefusSession> verifier_session(WifiState& etat, std::string_view jeton,
                                                             std::int64_t maintenant);

// Lock-out after repeated wrong credentials: 5 failures, then 30 s doubling up to 15 min.
inline constexpr int kEchecsAvantBlocage = 5;
inline constexpr std::int64_t kBlocageInitialMs = 30000;
inline constexpr std::int64_t kBlocageMaxMs = 900000;

}  // namespace velmor
