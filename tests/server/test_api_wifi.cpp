// API routing and what the request's head alone settles, as plain functions.

#include <optional>
#include <string>

#include "api_test.h"

namespace velmor::test {
namespace {

class ApiWifi : public AppelsApi {};

// Each route names the largest body it takes: none where nothing is posted.
TEST_F(ApiWifi, EachRouteNamesItsLargestBody) {
  struct Cas {
    std::string methode, chemin;
    std::size_t max;
  } cas[] = {
      {"POST", "/api/wifi/login", 16384},    {"POST", "/api/wifi/rejoindre", 16384},
      {"POST", "/api/wifi/logout", 16384},   {"POST", "/api/wifi/mutate", 4194304},
      {"GET", "/api/wifi/salt", 0},          {"GET", "/api/wifi/snapshot", 0},
      {"GET", "/index.html", 0},             {"OPTIONS", "/api/wifi/mutate", 0},
      {"PUT", "/api/wifi/login", 0},         {"POST", "/api/wifi/login/", 0},
      {"POST", "/index.html", 0},
  };
  for (const Cas& c : cas) {
    Requete tete;
    tete.methode = c.methode;
    tete.chemin = c.chemin;
    EXPECT_EQ(taille_corps_max(tete), c.max) << c.methode << " " << c.chemin;
  }
}

// Routes without session take small bodies only; a change needs a session before its body is read.
TEST_F(ApiWifi, TheHeadAloneRefusesLargeBodiesWithoutSessionAndChangesWithoutSession) {
  const std::string jeton = ouvrir_session("gerant");
  const std::string trop = "Requête trop volumineuse pour l'appareil maître.";
  struct Cas {
    std::string methode, chemin;
    std::size_t longueur;
    std::string jeton;
    int statut;  // 0: not refused on its head
    std::string erreur;
  } cas[] = {
      {"POST", "/api/wifi/login", 16384, "", 0, ""},
      {"POST", "/api/wifi/login", 16385, "", 413, trop},
      {"POST", "/api/wifi/login", 16385, jeton, 413, trop},
      {"POST", "/api/wifi/rejoindre", 16385, "", 413, trop},
      {"POST", "/api/wifi/logout", 16385, "", 413, trop},
      {"GET", "/api/wifi/salt", 16385, "", 413, trop},
      {"PUT", "/api/wifi/login", 0, "", 0, ""},    // not an API route
      {"POST", "/api/wifi/login/", 0, "", 0, ""},  // nor this one
      {"PUT", "/api/wifi/login", 1, "", 413, trop},
      {"POST", "/api/wifi/mutate", 1048576, jeton, 0, ""},
      {"POST", "/api/wifi/mutate", 10, "", 401, "Jeton de session manquant."},
      {"POST", "/api/wifi/mutate", 10, std::string(64, '0'), 401, "Session inconnue ou expirée."},
      {"GET", "/api/wifi/snapshot", 0, "", 0, ""},  // answered by the handler
      {"GET", "/api/wifi/snapshot", 10, "", 413, trop},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.methode + " " + c.chemin + " " + std::to_string(c.longueur));
    Requete tete;
    tete.methode = c.methode;
    tete.chemin = c.chemin;
    tete.longueur_contenu = c.longueur;
    tete.jeton = c.jeton;
    std::optional<ReponseHttp> r = refus_avant_corps(tete, runtime);
    if (c.statut == 0) {
      EXPECT_FALSE(r.has_value());
      continue;
    }
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->statut, c.statut);
    EXPECT_EQ(r->type_media, kTypeJson);
    EXPECT_EQ(json::parse(r->corps), (json{{"ok", false}, {"erreur", c.erreur}}));
  }
  // A path the router would not send here still gets a JSON refusal.
  attendre_refus(get("/api/wifi/inconnu"), 404, "Adresse inconnue sur l'appareil maître.");
}

}  // namespace
}  // namespace velmor::test
