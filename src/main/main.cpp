// Desktop host start-up: options, single-instance lock, shared runtime, command table,
// then the window.
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "commandes_hote.h"
#include "commun/chemins.h"
#include "fenetre.h"
#include "identite.h"
#include "options.h"
#include "plateforme.h"

#ifdef VELMOR_AVEC_SERVEUR
#include "commandes_wifi_hote.h"
#include "reprise_partage.h"
#include "ressources/ressources.h"
#include "server/wifi_runtime.h"
#endif

namespace {

// Writes the start-up message and its cause to stderr and hands the same text to the platform to
// show. It returns 1, which main passes on as the exit code.
int arret_sur_erreur(const std::string& cause) {
  std::cerr << velmor::message_erreur_demarrage << "\n" << cause << "\n";
  velmor::signaler_erreur_demarrage(std::string(velmor::message_erreur_demarrage) + "\n" + cause);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // argv + 1 skips the program name, so only the user's options are parsed.
    const auto options = velmor::lire_options(std::vector<std::string>(argv + 1, argv + argc));
    if (!options) return arret_sur_erreur(options.erreur().message);
    // Only a driven window may expose the web view's debugging port.
    if (!options->automation) velmor::retirer_variables_inspecteur();

    std::filesystem::path dossier = options->dossier_donnees;
    // The data folder is the --data-dir value or else the platform default. If it is still empty,
    // no local data folder is known, and start-up stops.
    if (dossier.empty()) dossier = velmor::dossier_donnees_par_defaut();
    if (dossier.empty()) return arret_sur_erreur("Aucun dossier de données : définissez HOME ou XDG_DATA_HOME, ou --data-dir.");
    std::error_code code;
    // Made absolute once, so the lock, the sharing file and the window all get the same folder.
    dossier = std::filesystem::absolute(dossier, code);
    if (code) return arret_sur_erreur("Création du dossier de données impossible : " + code.message());
    if (auto cree = velmor::creer_dossier_prive(dossier); !cree)
      return arret_sur_erreur("Création du dossier de données impossible : " + cree.erreur().message);

    // Two instances on one profile would corrupt the page's store and run two servers.
    auto verrou = velmor::VerrouInstance::prendre(dossier);
    if (!verrou) return arret_sur_erreur("Verrouillage du dossier de données impossible : " + verrou.erreur().message);
    // An empty optional means another instance holds this folder. Its window is brought forward
    // and this launch ends with 0. On Linux that call always returns false, so a second launch
    // there always fails.
    if (!*verrou) {
      if (velmor::amener_instance_au_premier_plan(dossier)) return 0;
      return arret_sur_erreur("VELMOR Kadro Pro est déjà ouvert avec ce dossier de données : " +
                              velmor::texte_utf8(dossier));
    }

#ifdef VELMOR_AVEC_SERVEUR
    velmor::OptionsWifi options_wifi;
    // Lends the embedded page files to the sharing server, moving the bytes and media type out of
    // the found resource.
    options_wifi.ressources = [](std::string_view chemin) -> std::optional<velmor::FichierServi> {
      auto ressource = velmor::trouver_ressource(chemin);
      if (!ressource) return std::nullopt;
      return velmor::FichierServi{std::move(ressource->octets), std::move(ressource->type_media)};
    };
    // runtime is declared before commandes, so the commands that refer to it are destroyed before
    // it.
    velmor::WifiRuntime runtime(std::move(options_wifi));
#endif

    velmor::TableCommandes commandes;
    velmor::ajouter_commandes_fichiers(commandes, velmor::ouvrir_avec_gestionnaire);
#ifdef VELMOR_AVEC_SERVEUR
    // The page starts sharing again on the port this file keeps (see reprise_partage.h).
    velmor::ajouter_commandes_wifi(commandes, runtime, velmor::fichier_reprise_partage(dossier));
#endif

    velmor::ConfigurationFenetre configuration;
    configuration.automation = options->automation;
    configuration.afficher_adresse = options->afficher_adresse;
    configuration.dossier_donnees = dossier;
    // The window gets only the address of commandes, which lives in main's scope.
    configuration.commandes = &commandes;
    if (auto fenetre = velmor::lancer_fenetre(configuration); !fenetre) return arret_sur_erreur(fenetre.erreur().message);
    return 0;
  } catch (const std::exception& e) {
    // Any exception thrown during start-up ends in the same report and exit code 1.
    return arret_sur_erreur(e.what());
  }
}
