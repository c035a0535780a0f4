/*
 * Registers the file-saving and link-opening commands, each with its own launcher in its closure.
 * The first closure copies the launcher, so it must be built before the second one takes the
 * original by move.
 */
#include "commandes_hote.h"

#include <utility>

namespace velmor {

void ajouter_commandes_fichiers(TableCommandes& table, Lanceur lanceur) {
  table.ajouter("enregistrer_fichier_local",
                {{"dossierApp", TypeArgument::texte},
                 {"nomFichier", TypeArgument::texte},
                 {"contenuBase64", TypeArgument::texte},
                 {"ouvrirApres", TypeArgument::booleen}},
                [lanceur](const nlohmann::json& args) { return enregistrer_fichier_local(args, lanceur); });
  table.ajouter(
      "ouvrir_url_externe", {{"url", TypeArgument::texte}},
      [lanceur = std::move(lanceur)](const nlohmann::json& args) { return ouvrir_url_externe(args, lanceur); });
}

}  // namespace velmor
