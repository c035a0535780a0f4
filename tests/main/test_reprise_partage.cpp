// Sharing that was on when the window closed comes back on its port: the kept file and the
// status documents of the host's sharing commands, over a real listener on 127.0.0.1.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "commandes.h"
#include "commandes_wifi_hote.h"
#include "environnement.h"
#include "reprise_partage.h"
#include "server/http/plateforme.h"
#include "server/wifi_runtime.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using velmor::test::DossierTemporaire;
using velmor::test::ecrire_fichier;

// One launch of the program: its sharing server and command table on the data folder.
class Lancement {
 public:
  explicit Lancement(const fs::path& dossier) : runtime_(options(dossier)) {
    velmor::ajouter_commandes_wifi(table_, runtime_, velmor::fichier_reprise_partage(dossier));
  }

  // The command's answer as the page reads it (objects travel as their JSON text).
  json appeler(const std::string& nom, const json& args = json::object()) {
    auto reponse = table_.appeler(nom, args);
    EXPECT_TRUE(reponse.ok()) << nom << " : " << (reponse.ok() ? "" : reponse.erreur().message);
    if (!reponse.ok()) return nullptr;
    return reponse->is_string() ? json::parse(reponse->get<std::string>()) : *reponse;
  }
  json demarrer(std::uint16_t port) { return appeler("demarrer_serveur_wifi", {{"port", port}, {"snapshotJson", "{}"}}); }

 private:
  static velmor::OptionsWifi options(const fs::path& dossier) {
    velmor::OptionsWifi o;
    o.chemin_etat = [dossier](const std::string&) { return dossier / "wifi_state.json"; };
    o.adresse_ecoute = "127.0.0.1";
    return o;
  }
  velmor::WifiRuntime runtime_;
  velmor::TableCommandes table_;
};

// A port held by another program until the end of the test.
struct PortOccupe {
  velmor::plateforme::Socket socket = velmor::plateforme::ecouter("127.0.0.1", 0).valeur();
  std::uint16_t port = velmor::plateforme::port_local(socket).valeur();
  ~PortOccupe() { velmor::plateforme::fermer(socket); }
};

std::uint16_t port_libre() { return PortOccupe().port; }

TEST(ReprisePartage, ComesBackOnItsPortAfterACloseUntilTheOwnerStopsIt) {
  DossierTemporaire dossier;
  const fs::path fichier = velmor::fichier_reprise_partage(dossier.chemin());
  const std::uint16_t port = port_libre();
  {
    Lancement premier(dossier.chemin());
    EXPECT_FALSE(premier.appeler("etat_serveur_wifi").contains("port_a_reprendre"));
    const json statut = premier.demarrer(port);
    EXPECT_EQ(statut["port"], port);
    EXPECT_FALSE(statut.contains("port_occupe"));
    EXPECT_EQ(velmor::port_a_reprendre(fichier), port);
  }  // closed, or killed: nothing runs at the end that could forget the port

  {
    Lancement second(dossier.chemin());
    json statut = second.appeler("etat_serveur_wifi");
    EXPECT_EQ(statut["actif"], false);
    EXPECT_EQ(statut["port_a_reprendre"], port);
    statut = second.demarrer(port);
    EXPECT_EQ(statut["port"], port);
    EXPECT_FALSE(statut.contains("port_occupe"));
    EXPECT_FALSE(second.appeler("etat_serveur_wifi").contains("port_a_reprendre"));

    EXPECT_EQ(second.appeler("arreter_serveur_wifi"), json(nullptr));
    EXPECT_FALSE(fs::exists(fichier));
    EXPECT_FALSE(second.appeler("etat_serveur_wifi").contains("port_a_reprendre"));
  }

  Lancement troisieme(dossier.chemin());
  EXPECT_FALSE(troisieme.appeler("etat_serveur_wifi").contains("port_a_reprendre"));
}

TEST(ReprisePartage, ATakenPortIsNamedUntilTheOwnerStops) {
  DossierTemporaire dossier;
  const fs::path fichier = velmor::fichier_reprise_partage(dossier.chemin());
  PortOccupe autre;
  ASSERT_TRUE(velmor::garder_port_partage(fichier, autre.port).ok());

  Lancement lancement(dossier.chemin());
  EXPECT_EQ(lancement.appeler("etat_serveur_wifi")["port_a_reprendre"], autre.port);
  json statut = lancement.demarrer(autre.port);
  const std::uint16_t nouveau = statut["port"];
  EXPECT_NE(nouveau, autre.port);
  EXPECT_EQ(statut["port_occupe"], autre.port);
  EXPECT_EQ(statut["url_base"], "http://" + statut["ip"].get<std::string>() + ":" + std::to_string(nouveau));
  // Phones now learn the new address: that is the one to come back on.
  EXPECT_EQ(velmor::port_a_reprendre(fichier), nouveau);
  EXPECT_EQ(lancement.appeler("etat_serveur_wifi")["port_occupe"], autre.port);
  // A second start while running changes nothing.
  EXPECT_EQ(lancement.demarrer(autre.port)["port_occupe"], autre.port);

  lancement.appeler("arreter_serveur_wifi");
  EXPECT_FALSE(lancement.appeler("etat_serveur_wifi").contains("port_occupe"));
  statut = lancement.demarrer(port_libre());
  EXPECT_FALSE(statut.contains("port_occupe"));
}

TEST(ReprisePartage, OnlyAWholePortIsTakenFromTheFile) {
  DossierTemporaire dossier;
  const fs::path fichier = dossier.chemin() / "partage_wifi.json";
  EXPECT_EQ(velmor::fichier_reprise_partage(dossier.chemin()), fichier);
  EXPECT_EQ(velmor::port_a_reprendre(fichier), std::nullopt);  // never started
  const std::pair<std::string, std::optional<std::uint16_t>> cas[] = {
      {R"({"port":47821})", 47821}, {R"({"port":65535})", 65535}, {"", std::nullopt},
      {"{}", std::nullopt},         {R"({"port":0})", std::nullopt}, {R"({"port":70000})", std::nullopt},
      {R"({"port":-3})", std::nullopt}, {R"({"port":"47820"})", std::nullopt}, {R"({"port":47820.5})", std::nullopt},
      {"[47820]", std::nullopt},    {R"({"port":47820)", std::nullopt},
  };
  for (const auto& [contenu, attendu] : cas) {
    ecrire_fichier(fichier, contenu);
    EXPECT_EQ(velmor::port_a_reprendre(fichier), attendu) << contenu;
  }
  // Without a file, nothing is kept nor read.
  EXPECT_TRUE(velmor::garder_port_partage({}, 47820).ok());
  EXPECT_TRUE(velmor::oublier_port_partage({}).ok());
  EXPECT_EQ(velmor::port_a_reprendre({}), std::nullopt);
  // Forgetting what was never kept is no error.
  fs::remove(fichier);
  EXPECT_TRUE(velmor::oublier_port_partage(fichier).ok());
}

}  // namespace
