#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "commun/resultat.h"

namespace velmor {

struct OptionsHote {
  // Lets WebKitWebDriver drive the window.
  bool automation = false;
  // Tests of the browser window: print the page's address instead of opening a browser,
  // and end when standard input ends.
  bool afficher_adresse = false;
  // The web view's profile folder; empty: the default under the local data folder.
  std::filesystem::path dossier_donnees;
};

// Reads --automation, --print-address, --data-dir=<folder> and --data-dir <folder>; anything
// else fails.
Resultat<OptionsHote> lire_options(const std::vector<std::string>& arguments);

// The web view's profile folder when --data-dir is not given; empty when the
// environment names no local data folder.
std::filesystem::path dossier_donnees_par_defaut();

}  // namespace velmor
