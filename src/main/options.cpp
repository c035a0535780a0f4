/*
 * Turns the command-line arguments into OptionsHote, refusing unknown options and an empty data
 * folder. It also names the default data folder under the local data folder.
 */
#include "options.h"

#include "commun/chemins.h"

namespace velmor {

Resultat<OptionsHote> lire_options(const std::vector<std::string>& arguments) {
  OptionsHote options;
  const std::string prefixe = "--data-dir=";
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--automation") {
      options.automation = true;
    } else if (argument == "--print-address") {
      options.afficher_adresse = true;
    } else if (argument.rfind(prefixe, 0) == 0) {
      options.dossier_donnees = argument.substr(prefixe.size());
    } else if (argument == "--data-dir" && i + 1 < arguments.size()) {
      options.dossier_donnees = arguments[++i];
    } else {
      return echec("Option inconnue : " + argument);
    }
    // Checked after either form: `--data-dir=` or `--data-dir ""` fails here. A later --data-dir
    // replaces an earlier one.
    if ((argument == "--data-dir" || argument.rfind(prefixe, 0) == 0) && options.dossier_donnees.empty()) {
      return echec("Dossier de données vide (--data-dir)");
    }
  }
  return options;
}

std::filesystem::path dossier_donnees_par_defaut() {
  const auto donnees = dossier_donnees_locales();
  if (donnees.empty()) return {};
  return donnees / "velmor-kadro-pro";
}

}  // namespace velmor
