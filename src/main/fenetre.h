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
// Answers false with the French cause in `erreur` when the window system cannot start.
bool lancer_fenetre(const ConfigurationFenetre& configuration, std::string& erreur);

}  // namespace velmor
