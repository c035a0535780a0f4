#pragma once
// Joining, signing in and out, and the sessions that let a device read and write: plain
// functions over a parsed request and the sharing state, called with its mutex held.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "commun/resultat.h"
#include "server/http/requete.h"
#include "server/wifi_state.h"

namespace velmor {

// GET /api/wifi/info: the public facts, and a session's end when its token is sent.
ReponseHttp api_info(const Requete& requete, WifiState& etat, std::int64_t maintenant);
// GET /api/wifi/salt: what the phone needs to derive an account's digests; an unknown
// identifier gets an answer of the same shape.
ReponseHttp api_salt(const Requete& requete, WifiState& etat, std::int64_t maintenant);
// POST /api/wifi/rejoindre: checks an invitation code.
ReponseHttp api_rejoindre(const Requete& requete, const nlohmann::json& corps, WifiState& etat,
                          std::int64_t maintenant);
// POST /api/wifi/login: opens a session.
ReponseHttp api_login(const Requete& requete, const nlohmann::json& corps, WifiState& etat, std::int64_t maintenant);
// POST /api/wifi/logout: ends the session of the token sent, if any.
ReponseHttp api_logout(const Requete& requete, WifiState& etat);

struct SessionVerifiee {
  std::size_t index;
  nlohmann::json compte;
};
// The live session of `jeton` and its account, or a 401 refusal; ends a session past its
// time and keeps a live one alive.
Resultat<SessionVerifiee> verifier_session(WifiState& etat, std::string_view jeton, std::int64_t maintenant);

// 64 lower-case hexadecimal characters from the system's secure random source.
Resultat<std::string> generer_jeton();

// The account without its salt and digests: the only form that leaves over the network.
nlohmann::json compte_public(const nlohmann::json& compte);

}  // namespace velmor
