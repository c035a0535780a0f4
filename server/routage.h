#pragma once

#include "server/requete.h"
#include "server/wifi_runtime.h"

namespace velmor {

// Routes one parsed request: OPTIONS, the API, the page's files, else 405. The API
// answer is built whole while the state's mutex is held and returned after releasing it,
// so a slow reader never holds up the window's commands.
ReponseHttp repondre(const Requete& requete, WifiRuntime& runtime);

}  // namespace velmor
