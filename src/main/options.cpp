#include "options.h"

#include "commun/chemins.h"

namespace velmor {

std::optional<OptionsHote> lire_options(const std::vector<std::string>& arguments, std::string& erreur) {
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
      erreur = "Option inconnue : " + argument;
      return std::nullopt;
    }
    if ((argument == "--data-dir" || argument.rfind(prefixe, 0) == 0) && options.dossier_donnees.empty()) {
      erreur = "Dossier de données vide (--data-dir)";
      return std::nullopt;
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
