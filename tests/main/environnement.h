/*
 * Test helpers for scratch state. DossierTemporaire makes a randomly named folder under the system
 * temp directory and removes it, with all its contents, on destruction. Environnement records each
 * variable's prior value the first time that variable is changed, and restores or unsets it on
 * destruction. Two small functions read and write whole files in binary mode.
 */
#pragma once

// Test helpers: a scratch folder and environment variables restored on exit.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include "../portabilite.h"

namespace velmor::test {

class DossierTemporaire {
 public:
  DossierTemporaire() {
    std::random_device aleatoire;
    chemin_ = std::filesystem::temp_directory_path() / ("velmor-test-" + std::to_string(aleatoire()));
    std::filesystem::create_directories(chemin_);
  }
  ~DossierTemporaire() {
    std::error_code code;
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::filesystem::remove_all(chemin_, code);
  }
  const std::filesystem::path& chemin() const { return chemin_; }

 private:
  std::filesystem::path chemin_;
};

class Environnement {
 public:
  ~Environnement() {
    for (const auto& [nom, valeur] : anciennes_) {
      if (valeur) {
        definir_variable(nom, *valeur);
      } else {
        retirer_variable(nom);
      }
    }
  }
  // nullopt unsets the variable.
  void definir(const std::string& nom, const std::optional<std::string>& valeur) {
    // Only the first change records the prior value, so several changes to one variable still
    // restore what it held before the test.
    if (!anciennes_.count(nom)) {
      const char* ancienne = std::getenv(nom.c_str());
      anciennes_[nom] = ancienne ? std::optional<std::string>(ancienne) : std::nullopt;
    }
    if (valeur) {
      definir_variable(nom, *valeur);
    } else {
      retirer_variable(nom);
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> anciennes_;
};

inline std::string lire_fichier(const std::filesystem::path& chemin) {
  std::ifstream entree(chemin, std::ios::binary);
  std::ostringstream tampon;
  tampon << entree.rdbuf();
  return tampon.str();
}

inline void ecrire_fichier(const std::filesystem::path& chemin, const std::string& contenu) {
  std::ofstream sortie(chemin, std::ios::binary | std::ios::trunc);
  sortie << contenu;
}

}  // namespace velmor::test
