// The page and its files: the secondary marker, the development folder, cache lifetimes
// and gzip.

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "server/fichiers_statiques.h"
#include "server/http/transport.h"
#include "site_test.h"

namespace velmor::test {
namespace {

// Asked through the router, as a device asks for the page and its files.
class FichiersServis : public SiteTest {};

// The marker lands in front of each closing head tag, matched without regard to case, and at the
// very start when the page has none.
TEST(FichiersStatiques, MarkerGoesBeforeEveryHeadEnd) {
  const std::string m(kMarqueurSecondaire);
  EXPECT_EQ(marquer_page("<p>x</p>"), m + "<p>x</p>");
  EXPECT_EQ(marquer_page("<head></head><b>"), "<head>" + m + "</head><b>");
  EXPECT_EQ(marquer_page("</head>a</head>"), m + "</head>a" + m + "</head>");
  EXPECT_EQ(marquer_page("</HEAD>"), m + "</HEAD>");
}

// With the page gone from the file table and no development folder yet, a page path gets a 404
// whose body is plain text, not JSON.
TEST_F(FichiersServis, PageWithoutHeadEndOrMissingEverywhere) {
  fichiers.erase("index.html");
  ReponseHttp r = demander("GET", "/rejoindre-equipe");
  EXPECT_EQ(r.statut, 404);
  EXPECT_EQ(r.corps, "index.html introuvable");
  // The development folder stands in for a missing table entry.
  std::ofstream(dossier.chemin() / "dist" / "index.html") << "<p>sans tête</p>";
  // The folder's copy has no closing head tag, so the marker is put in front of the whole page.
  EXPECT_EQ(demander("GET", "/").corps_complet(), std::string(kMarqueurSecondaire) + "<p>sans tête</p>");
}

// Hashed names stay a year in the browser; text goes gzip-compressed to whoever accepts it;
// the page itself and small files go as they are, never stored.
TEST_F(FichiersServis, HashedFilesAreCachedAndTextIsCompressedWhenAccepted) {
  std::string script;
  for (int i = 0; i < 200; ++i) script += "console.log('ligne " + std::to_string(i) + "');\n";
  fichiers["assets/index-BMRfI1ng.js"] = {script, "application/javascript; charset=utf-8"};
  fichiers["assets/logo-a_b-C9d0.png"] = {std::string(4000, 'p'), "image/png"};
  fichiers["index.html"].octets += std::string(2000, ' ');
  auto demander_gzip = [&](std::string chemin, bool gzip) {
    Requete r;
    r.methode = "GET";
    r.chemin = std::move(chemin);
    r.accepte_gzip = gzip;
    return repondre(r, *runtime);
  };
  using Entetes = std::vector<std::pair<std::string, std::string>>;
  // 31536000 seconds is 365 days.
  const std::string annee = "public, max-age=31536000, immutable";

  ReponseHttp js = demander_gzip("/assets/index-BMRfI1ng.js", true);
  EXPECT_EQ(js.cache_control, annee);
  EXPECT_EQ(js.entetes, (Entetes{{"Vary", "Accept-Encoding"}, {"Content-Encoding", "gzip"}}));
  EXPECT_LT(js.taille(), script.size() / 4);
  EXPECT_EQ(degonfler(js.corps_complet()), script);
  ReponseHttp brut = demander_gzip("/assets/index-BMRfI1ng.js", false);
  EXPECT_EQ(brut.entetes, (Entetes{{"Vary", "Accept-Encoding"}}));
  EXPECT_EQ(brut.corps_complet(), script);

  // Hashed but not text: cached a year, yet no Vary or Content-Encoding header at all.
  ReponseHttp png = demander_gzip("/assets/logo-a_b-C9d0.png", true);  // hashed, not text
  EXPECT_EQ(png.cache_control, annee);
  EXPECT_TRUE(png.entetes.empty());
  ReponseHttp page = demander_gzip("/equipe", true);
  EXPECT_EQ(page.cache_control, "no-store");
  EXPECT_EQ(degonfler(page.corps_complet()).find(kMarqueurSecondaire) != std::string::npos, true);
  // Neither name counts as hashed, so both are stored nowhere and go uncompressed although gzip is
  // accepted.
  for (const char* chemin : {"/favicon.svg", "/assets/app-1.js"}) {
    ReponseHttp r = demander_gzip(chemin, true);
    EXPECT_EQ(r.cache_control, "no-store") << chemin;
    EXPECT_TRUE(r.entetes.empty()) << chemin;
  }
  EXPECT_EQ(demander_gzip("/api/wifi/info", true).cache_control, "no-store");

  struct Cas {
    const char* valeur;
    bool gzip;
  } encodages[] = {{"gzip, deflate", true}, {"br, GZIP;q=0.5", true}, {"gzip;q=0", false},
                   {"gzip;q=0.000", false}, {"deflate, br", false},   {"x-gzip", false}};
  // Any all-zero q value refuses, the token is matched without regard to case, and x-gzip does not
  // count as gzip.
  for (const Cas& c : encodages) EXPECT_EQ(accepte_gzip(c.valeur), c.gzip) << c.valeur;
}

TEST(FichiersStatiques, WithoutLightPagesEveryFileGoesAsItIsNeverStored) {
  OptionsWifi options;
  options.pages_legeres = false;
  options.ressources = [](std::string_view chemin) -> std::optional<FichierServi> {
    if (chemin == "assets/index-BMRfI1ng.js") return FichierServi{std::string(5000, 'a'), "text/javascript"};
    return std::nullopt;
  };
  WifiRuntime runtime(std::move(options));
  // gzip is accepted here, yet with light pages off the file still goes raw and uncached.
  ReponseHttp r = servir_statique("/assets/index-BMRfI1ng.js", true, runtime);
  EXPECT_EQ(r.cache_control, "no-store");
  EXPECT_TRUE(r.entetes.empty());
  EXPECT_EQ(r.corps_complet(), std::string(5000, 'a'));
}

TEST(FichiersStatiques, TheDevelopmentFolderServesOnlyWhenAskedFor) {
  DossierTemporaire dossier;
  std::filesystem::create_directories(dossier.chemin() / "dist");
  std::filesystem::create_directories(dossier.chemin() / "travail");
  std::ofstream(dossier.chemin() / "dist" / "app.js") << "js";
  std::ofstream(dossier.chemin() / "dist" / "index.html") << "<head></head>";
  auto ancien = std::filesystem::current_path();
  // Working from a sibling folder makes the relative path ../dist resolve to the dist folder made
  // above.
  std::filesystem::current_path(dossier.chemin() / "travail");

  auto servir = [](std::filesystem::path secours, std::string chemin) {
    OptionsWifi options;  // no embedded copy either
    options.dossier_secours = std::move(secours);
    WifiRuntime runtime(std::move(options));
    return servir_statique(chemin, false, runtime);
  };
  // With no fallback folder named, dist is never looked at, so even an existing file gives 404.
  EXPECT_EQ(servir({}, "/app.js").statut, 404);
  EXPECT_EQ(servir({}, "/").corps, "index.html introuvable");
  EXPECT_EQ(servir("../dist", "/app.js").corps_complet(), "js");
  EXPECT_EQ(servir("../dist", "/").statut, 200);
  // Only EXPECT checks come before this, so the working directory is restored even when one of
  // them fails.
  std::filesystem::current_path(ancien);
}

}  // namespace
}  // namespace velmor::test
