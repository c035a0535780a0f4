#pragma once
// Replication with the devices: the snapshot a signed-in device reads, and the changes it
// sends. Plain functions over a parsed request and the sharing state, called with its mutex held.

#include <cstdint>
#include <nlohmann/json.hpp>

#include "server/http/requete.h"
#include "server/wifi_state.h"

namespace velmor {

// GET /api/wifi/snapshot: the principal's records as the session's account may read them.
ReponseHttp api_snapshot(const Requete& requete, WifiState& etat, std::int64_t maintenant);
// GET /api/wifi/changements?depuis=<revision>&epoque=<run>: the records changed and deleted
// since that revision of this run, or the whole snapshot (`complet`) when it is not traced.
ReponseHttp api_changements(const Requete& requete, WifiState& etat, std::int64_t maintenant);
// POST /api/wifi/mutate: one change to a record, queued for the principal.
ReponseHttp api_mutate(const Requete& requete, const nlohmann::json& corps, WifiState& etat, std::int64_t maintenant);

}  // namespace velmor
