#pragma once

#include "commandes.h"
#include "fichiers.h"

namespace velmor {

struct WifiRuntime;

// The file and link commands, with their declared arguments.
void ajouter_commandes_fichiers(TableCommandes& table, Lanceur lanceur);

// The six sharing-server commands acting on `runtime` (built only with the server).
void ajouter_commandes_wifi(TableCommandes& table, WifiRuntime& runtime);

}  // namespace velmor
