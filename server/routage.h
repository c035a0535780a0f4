#pragma once

#include "server/http/requete.h"
#include "server/http/transport.h"
#include "server/wifi_runtime.h"

namespace velmor {

// Routes one parsed request: OPTIONS, the API, the page's files, else 405. The API
// answer is built whole while the state's mutex is held; the state file is written and the
// answer returned after releasing it, so neither a disk nor a slow reader holds up the
// window's commands.
ReponseHttp repondre(const Requete& requete, WifiRuntime& runtime);

// The connections' threads serving this runtime, created at the first call.
ServeurHttp& serveur_connexions(WifiRuntime& runtime);
// Starts serving `ecoute`; `actif` must already be true.
void lancer_boucle_acceptation(WifiRuntime& runtime, Ecoute ecoute);
// Clears `actif` and closes the listener; returns once it is closed.
void arreter_boucle_acceptation(WifiRuntime& runtime);

}  // namespace velmor
