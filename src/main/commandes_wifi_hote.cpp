// Registration of the sharing-server commands; compiled only when the server library exists.
#include "commandes_wifi_hote.h"

#include <atomic>
#include <memory>

#include "commandes_hote.h"
#include "reprise_partage.h"
#include "server/commandes_wifi.h"
#include "server/http/transport.h"

namespace velmor {

namespace {

using nlohmann::json;

// What the host adds to the server's commands, shared by them for the program's life.
struct Reprise {
  std::filesystem::path fichier;
  // The port the last start asked for and did not get; 0: none.
  std::atomic<std::uint32_t> port_occupe{0};
};

// The table has checked it: an integer from 0 to 65535, 0 meaning the default port.
std::uint16_t port_demande(const json& args) {
  const auto port = args.at("port").get<std::uint32_t>();
  return port == 0 ? kPortParDefaut : static_cast<std::uint16_t>(port);
}

json completer_statut(json statut, const Reprise& reprise) {
  if (!statut.is_object()) return statut;
  if (statut.value("actif", false)) {
    if (const auto occupe = reprise.port_occupe.load(); occupe != 0) statut["port_occupe"] = occupe;
  } else if (const auto port = port_a_reprendre(reprise.fichier)) {
    statut["port_a_reprendre"] = *port;
  }
  return statut;
}

}  // namespace

void ajouter_commandes_wifi(TableCommandes& table, WifiRuntime& runtime, const std::filesystem::path& fichier_reprise) {
  auto reprise = std::make_shared<Reprise>();
  reprise->fichier = fichier_reprise;
  using Fonction = Resultat<json> (*)(WifiRuntime&, const json&);
  const auto ajouter = [&table, &runtime](std::string nom, std::vector<Argument> arguments, Fonction fonction) {
    table.ajouter(std::move(nom), std::move(arguments),
                  [&runtime, fonction](const json& args) { return fonction(runtime, args); });
  };
  table.ajouter("demarrer_serveur_wifi", {{"port", TypeArgument::port}, {"snapshotJson", TypeArgument::texte}},
                [&runtime, reprise](const json& args) -> Resultat<json> {
                  const bool deja_actif = runtime.actif.load();
                  auto statut = demarrer_serveur_wifi(runtime, args);
                  if (!statut) return statut;
                  if (!deja_actif && statut->value("actif", false)) {
                    const auto port = statut->value("port", std::uint32_t{0});
                    const auto demande = port_demande(args);
                    reprise->port_occupe.store(port == demande ? 0 : demande);
                    // Sharing works without it; it would only not come back by itself.
                    (void)garder_port_partage(reprise->fichier, static_cast<std::uint16_t>(port));
                  }
                  return completer_statut(std::move(*statut), *reprise);
                });
  table.ajouter("arreter_serveur_wifi", {}, [&runtime, reprise](const json& args) -> Resultat<json> {
    // Forgotten first: sharing the owner stopped must not come back at the next launch.
    if (auto oubli = oublier_port_partage(reprise->fichier); !oubli) return oubli.erreur();
    reprise->port_occupe.store(0);
    return arreter_serveur_wifi(runtime, args);
  });
  table.ajouter("etat_serveur_wifi", {}, [&runtime, reprise](const json& args) -> Resultat<json> {
    auto statut = etat_serveur_wifi(runtime, args);
    if (!statut) return statut;
    return completer_statut(std::move(*statut), *reprise);
  });
  ajouter("maj_snapshot_wifi", {{"snapshotJson", TypeArgument::texte}}, maj_snapshot_wifi);
  ajouter("maj_changements_wifi", {{"changementsJson", TypeArgument::texte}}, maj_changements_wifi);
  ajouter("tirer_mutations_wifi", {}, tirer_mutations_wifi);
  ajouter("revoquer_session_wifi", {{"token", TypeArgument::texte}}, revoquer_session_wifi);
  ajouter("lever_verrou_wifi", {{"identifiant", TypeArgument::texte}}, lever_verrou_wifi);
}

void ajouter_commandes_wifi(TableCommandes& table, WifiRuntime& runtime) { ajouter_commandes_wifi(table, runtime, {}); }

}  // namespace velmor
