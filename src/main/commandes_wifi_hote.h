#pragma once

#include <filesystem>

#include "commandes.h"

namespace velmor {

struct WifiRuntime;

// The six sharing-server commands acting on `runtime`, with what the host keeps across launches
// in `fichier_reprise` (see reprise_partage.h; empty: nothing kept). Their status documents
// add, while sharing is off, `port_a_reprendre`: the port it was on when the program last
// ended without the owner stopping it; and, while it is on, `port_occupe`: the port the last
// start asked for and found taken by another program (sharing listens on `port` instead).
void ajouter_commandes_wifi(TableCommandes& table, WifiRuntime& runtime, const std::filesystem::path& fichier_reprise);

}  // namespace velmor
