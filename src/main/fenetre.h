#pragma once

#include <filesystem>
#include <string>

#include "commandes.h"

namespace velmor {

struct ConfigurationFenetre {
  bool automation = false;
  bool afficher_adresse = false;
  std::filesystem::path dossier_donnees;
  const TableCommandes* commandes = nullptr;
};

// Opens the window on the embedded page and runs the event loop until it is closed.
// Runs the window until it is closed; fails with the French cause when the window system
// cannot start.
Resultat<> lancer_fenetre(const ConfigurationFenetre& configuration);

}  // namespace velmor
