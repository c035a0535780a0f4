#pragma once

#include "server/requete.h"
#include "server/wifi_runtime.h"

namespace velmor {

// Routes one parsed request: OPTIONS, the API, the page's files, else 405. The API
// answer is built whole while the state's mutex is held; the state file is written and the
// answer returned after releasing it, so neither a disk nor a slow reader holds up the
// window's commands.
ReponseHttp repondre(const Requete& requete, WifiRuntime& runtime);

}  // namespace velmor
