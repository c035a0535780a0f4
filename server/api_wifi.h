#pragma once
// The JSON endpoints under /api/wifi/: plain functions over a parsed request and the
// sharing state, so they can be tested without sockets.

#include <array>
#include <optional>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

#include "server/requete.h"
#include "server/wifi_runtime.h"

namespace velmor {

// Longest `table`, `op_uuid` and record `id` of a change, in bytes.
inline constexpr std::size_t kIdentifiantMax = 128;

// Anything but a JSON object (invalid, empty, another kind of value, or nested deeper
// than kProfondeurJsonMax) reads as {}.
inline constexpr std::size_t kProfondeurJsonMax = 64;
nlohmann::json lire_corps_json(std::string_view corps);

bool est_route_api(std::string_view methode, std::string_view chemin);

// Answers one API request. Call with the state's mutex held, the body already decoded
// by lire_corps_json. Never throws: anything unexpected becomes a JSON refusal. A change
// the state file must keep sets etat.sauvegarde_demandee; the caller writes it.
// Uses options.horloge (required).
ReponseHttp repondre_api(const Requete& requete, const nlohmann::json& corps, WifiState& etat,
                         const OptionsWifi& options);

// 64 lower-case hexadecimal characters from the system's secure random source.
std::string generer_jeton();

// The account without its salt and digests: the only form that leaves over the network.
nlohmann::json compte_public(const nlohmann::json& compte);

// YYYY-MM-DDTHH:MM:SS.mmmZ in UTC.
std::string horodatage_iso(std::int64_t ms);
// Whether `t` has exactly that form (digits where digits go).
bool est_horodatage_iso(std::string_view t);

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

// Routes that need no session take small bodies only: larger ones are refused with 413
// before they are read.
inline constexpr std::size_t kCorpsSansSessionMax = 16384;

// 413 for a body announced larger than kCorpsSansSessionMax on a route without session.
std::optional<ReponseHttp> refus_taille(const Requete& tete);
// A refusal that needs only the request's head: refus_taille, then 401 for a change
// without a valid session. Call without the state's mutex.
std::optional<ReponseHttp> refus_avant_corps(const Requete& tete, WifiRuntime& runtime);

}  // namespace velmor
