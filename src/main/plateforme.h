#pragma once

// What the host needs from the operating system beyond files and folders
// (those are in commun/chemins.h). One implementation file per platform.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "commun/resultat.h"

namespace velmor {

// Hands a file path or an address to the system's default handler, without a shell and
// without waiting. Fails with the system's text when the handler cannot be started.
Resultat<> ouvrir_avec_gestionnaire(const std::string& cible);

// Creates the data folder (and its parents) for the user alone: 0700 on Linux, even when it
// was already there; on Windows it lies in the user's private local data. Fails with the
// system's text.
Resultat<> creer_dossier_prive(const std::filesystem::path& dossier);

// Exclusive hold on a data folder, released when destroyed (or when the process ends).
class VerrouInstance {
 public:
  // Nothing when another instance holds the folder; fails when the lock file cannot be made.
  static Resultat<std::optional<VerrouInstance>> prendre(const std::filesystem::path& dossier);
  VerrouInstance(VerrouInstance&& autre) noexcept;
  VerrouInstance& operator=(VerrouInstance&&) = delete;
  ~VerrouInstance();

 private:
  explicit VerrouInstance(std::intptr_t descripteur) : descripteur_(descripteur) {}
  // A descriptor on Linux, a file handle on Windows.
  std::intptr_t descripteur_;
};

// A second launch on a held data folder: brings the first instance's window forward.
// False when the system cannot (Linux: the second launch is refused instead).
bool amener_instance_au_premier_plan(const std::filesystem::path& dossier);

// Windows: records the browser process showing this instance's window, for the above.
void noter_processus_fenetre(const std::filesystem::path& dossier, unsigned long processus);

// Shows a start-up error where the user sees it (stderr already has it). Windows: a
// message box when the program has no console.
void signaler_erreur_demarrage(const std::string& texte);

// Removes environment variables that would open a debugging port to the web view.
void retirer_variables_inspecteur();

}  // namespace velmor
