#pragma once
// The JSON endpoints under /api/wifi/, routed to sign-in and sessions (api_connexion.h) and
// to replication (api_replication.h): plain functions over a parsed request and the
// sharing state, so they can be tested without sockets.

#include <cstddef>
#include <optional>
#include <nlohmann/json.hpp>
#include <string_view>

#include "server/api_connexion.h"
#include "server/api_outils.h"
#include "server/api_replication.h"
#include "server/http/requete.h"
#include "server/wifi_runtime.h"

namespace velmor {

bool est_route_api(std::string_view methode, std::string_view chemin);

// Answers one API request. Call with the state's mutex held, the body already decoded
// by lire_corps_json. Never throws: anything unexpected becomes a JSON refusal. A change
// the state file must keep sets etat.sauvegarde_demandee; the caller writes it.
// Uses options.horloge (required).
ReponseHttp repondre_api(const Requete& requete, const nlohmann::json& corps, WifiState& etat,
                         const OptionsWifi& options);

// The largest body a request's route takes, from its head: none for reads and page files,
// kCorpsSansSessionMax on the routes that need no session, kCorpsMax for a change.
std::size_t taille_corps_max(const Requete& tete);
// A refusal that needs only the request's head: 413 past taille_corps_max, then 401 for a
// change without a valid session. Call without the state's mutex.
std::optional<ReponseHttp> refus_avant_corps(const Requete& tete, WifiRuntime& runtime);

}  // namespace velmor
