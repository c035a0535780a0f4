// Registration of the sharing-server commands; compiled only when the server library exists.
#include "commandes_hote.h"
#include "server/commandes_wifi.h"

namespace velmor {

void ajouter_commandes_wifi(TableCommandes& table, WifiRuntime& runtime) {
  using Fonction = Resultat<nlohmann::json> (*)(WifiRuntime&, const nlohmann::json&);
  const auto ajouter = [&table, &runtime](std::string nom, std::vector<Argument> arguments, Fonction fonction) {
    table.ajouter(std::move(nom), std::move(arguments),
                  [&runtime, fonction](const nlohmann::json& args) { return fonction(runtime, args); });
  };
  ajouter("demarrer_serveur_wifi", {{"port", TypeArgument::port}, {"snapshotJson", TypeArgument::texte}},
          demarrer_serveur_wifi);
  ajouter("arreter_serveur_wifi", {}, arreter_serveur_wifi);
  ajouter("etat_serveur_wifi", {}, etat_serveur_wifi);
  ajouter("maj_snapshot_wifi", {{"snapshotJson", TypeArgument::texte}}, maj_snapshot_wifi);
  ajouter("tirer_mutations_wifi", {}, tirer_mutations_wifi);
  ajouter("revoquer_session_wifi", {{"token", TypeArgument::texte}}, revoquer_session_wifi);
}

}  // namespace velmor
