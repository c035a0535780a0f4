// Where each method and path goes: the API, the page, static files, refusals.

#include <string>

#include "server/fichiers_statiques.h"
#include "site_test.h"

namespace velmor::test {
namespace {

class Routage : public SiteTest {};

TEST_F(Routage, EachMethodAndPathGoesWhereItBelongs) {
  const std::string page =
      "<html><head><title>K</title>" + std::string(kMarqueurSecondaire) + "</head><body>\xEF\xBF\xBD</body></html>";
  // Each case names the method, path, expected status, media type and full body; the lowercase
  // "get" expects 405 because methods are matched with their exact case, and "/medias" without its
  // slash falls back to the page while any ".." path gets 404.
  struct Cas {
    std::string methode, chemin;
    int statut;
    std::string type, corps;
  } cas[] = {
      {"OPTIONS", "/n/importe/quoi", 204, "text/plain", ""},
      {"OPTIONS", "/api/wifi/login", 204, "text/plain", ""},
      {"GET", "/", 200, "text/html; charset=utf-8", page},
      {"GET", "/rejoindre-equipe", 200, "text/html; charset=utf-8", page},
      {"GET", "/rejoindre-equipe/x.js", 200, "text/html; charset=utf-8", page},
      {"GET", "/equipe", 200, "text/html; charset=utf-8", page},
      {"GET", "/api/wifi/login", 200, "text/html; charset=utf-8", page},
      {"HEAD", "/api/wifi/mutate", 200, "text/html; charset=utf-8", page},
      {"GET", "//favicon.svg", 200, "image/svg+xml", "<svg/>"},
      {"HEAD", "/assets/app-1.js", 200, "text/javascript", "console.log(1)"},
      {"GET", "/medias/Logo.PNG", 200, "image/png", "png"},
      {"GET", "/inconnu.js", 404, "text/plain", "Not Found"},
      {"GET", "/../secret.txt", 404, "text/plain", "Not Found"},
      {"GET", "/assets/..", 404, "text/plain", "Not Found"},
      {"GET", "/medias/../../secret.txt", 404, "text/plain", "Not Found"},
      {"GET", "/medias", 200, "text/html; charset=utf-8", page},
      {"PUT", "/api/wifi/info", 405, "text/plain", "Method Not Allowed"},
      {"POST", "/favicon.svg", 405, "text/plain", "Method Not Allowed"},
      {"POST", "/api/wifi/info", 405, "text/plain", "Method Not Allowed"},
      {"get", "/", 405, "text/plain", "Method Not Allowed"},
      {"DELETE", "/api/wifi/mutate", 405, "text/plain", "Method Not Allowed"},
  };
  // One fresh request per case through the fixture's demander; corps_complet gives the whole body,
  // so file answers and the page compare byte for byte.
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.methode + " " + c.chemin);
    ReponseHttp r = demander(c.methode, c.chemin);
    EXPECT_EQ(r.statut, c.statut);
    EXPECT_EQ(r.type_media, c.type);
    EXPECT_EQ(r.corps_complet(), c.corps);
  }
  // GET on an API path that has a handler is answered as JSON, unlike GET /api/wifi/login above,
  // which falls back to the page.
  ReponseHttp info = demander("GET", "/api/wifi/info");
  EXPECT_EQ(json::parse(info.corps)["mode_principal"], true);
}

// A phone on the Wi-Fi reads a year of records: it comes compressed when the phone accepts it.
TEST_F(Routage, LargeApiAnswersGoCompressedToWhoAcceptsThem) {
  json snapshot = snapshot_exemple();
  // Three hundred extra rows push the snapshot past the size at which answers are compressed; the
  // small /api/wifi/info answer at the end stays under it.
  for (int i = 0; i < 300; ++i)
    snapshot["tables"]["tables_additions"].push_back({{"id", "b" + std::to_string(i)}, {"numero_table", "Table 3 — Cabaret"}});
  appliquer_snapshot(runtime->etat, snapshot);
  std::string jeton = appel(runtime->etat, runtime->options, "POST", "/api/wifi/login", identifiants("gerant")).corps["token"];
  // Builds the Requete directly and calls repondre, so the gzip wish is the accepte_gzip flag
  // rather than an Accept-Encoding header.
  auto lire = [&](std::string chemin, bool gzip) {
    Requete r;
    r.methode = "GET";
    r.chemin = std::move(chemin);
    r.jeton = jeton;
    r.accepte_gzip = gzip;
    return repondre(r, *runtime);
  };
  using Entetes = std::vector<std::pair<std::string, std::string>>;
  ReponseHttp brut = lire("/api/wifi/snapshot", false);
  ReponseHttp gz = lire("/api/wifi/snapshot", true);
  // Vary tells caches the body depends on Accept-Encoding; both headers appear only on the
  // compressed answer.
  EXPECT_EQ(gz.entetes, (Entetes{{"Vary", "Accept-Encoding"}, {"Content-Encoding", "gzip"}}));
  // The repeated rows compress well, so the gzip answer must be under a fifth of the raw size.
  EXPECT_LT(gz.taille() * 5, brut.taille());
  // Decompressed and parsed, the gzip body must carry the same JSON as the raw one.
  EXPECT_EQ(json::parse(degonfler(gz.corps_complet())), json::parse(brut.corps_complet()));
  // A small answer is not worth it.
  EXPECT_TRUE(lire("/api/wifi/info", true).entetes.empty());
}

}  // namespace
}  // namespace velmor::test
