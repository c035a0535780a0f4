// Linux (XDG) answers for the platform folders. Environment is read at each call, never
// cached, so a changed environment is honoured.
#include <cstdlib>
#include <fstream>
#include <string>

#include "commun/chemins.h"

namespace velmor {

namespace {

namespace fs = std::filesystem;

// XDG ignores empty and relative values.
fs::path variable_absolue(const char* nom) {
  const char* valeur = std::getenv(nom);
  if (valeur == nullptr || valeur[0] != '/') return {};
  return fs::path(valeur);
}

// Reads XDG_DOCUMENTS_DIR from user-dirs.dirs: a quoted "$HOME/…" or absolute value.
fs::path documents_xdg(const fs::path& maison) {
  fs::path config = variable_absolue("XDG_CONFIG_HOME");
  if (config.empty()) {
    if (maison.empty()) return {};
    config = maison / ".config";
  }
  std::ifstream fichier(config / "user-dirs.dirs");
  std::string ligne;
  fs::path trouve;
  while (std::getline(fichier, ligne)) {
    const std::string cle = "XDG_DOCUMENTS_DIR=\"";
    const auto debut = ligne.find_first_not_of(" \t");
    if (debut == std::string::npos || ligne.compare(debut, cle.size(), cle) != 0) continue;
    const auto fin = ligne.find('"', debut + cle.size());
    if (fin == std::string::npos) continue;
    std::string valeur = ligne.substr(debut + cle.size(), fin - debut - cle.size());
    if (valeur.rfind("$HOME", 0) == 0) {
      std::string reste = valeur.substr(5);
      if (maison.empty() || (!reste.empty() && reste[0] != '/')) continue;
      while (!reste.empty() && reste[0] == '/') reste.erase(0, 1);
      // A value of "$HOME" alone disables the folder.
      trouve = reste.empty() ? fs::path() : maison / reste;
    } else if (!valeur.empty() && valeur[0] == '/') {
      trouve = fs::path(valeur);
    }
  }
  return trouve;
}

}  // namespace

std::filesystem::path dossier_documents() {
  const fs::path maison = variable_absolue("HOME");
  fs::path documents = documents_xdg(maison);
  if (!documents.empty()) return documents;
  if (maison.empty()) return {};
  return maison / "Documents";
}

std::filesystem::path dossier_donnees_locales() {
  fs::path donnees = variable_absolue("XDG_DATA_HOME");
  if (!donnees.empty()) return donnees;
  const fs::path maison = variable_absolue("HOME");
  if (maison.empty()) return {};
  return maison / ".local" / "share";
}

std::filesystem::path dossier_temporaire() {
  fs::path temporaire = variable_absolue("TMPDIR");
  if (!temporaire.empty()) return temporaire;
  return fs::path("/tmp");
}

}  // namespace velmor
