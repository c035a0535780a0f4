// The browser window's loopback server: the page's files, and commands only for the
// request that carries the secret, our Host and our Origin. Then the real server.
#include <gtest/gtest.h>

#include "../server/outils_test.h"
#include "commandes.h"
#include "identite.h"
#include "ligne_commande.h"
#include "ressources/ressources.h"
#include "serveur_local.h"
#include "server/http/transport.h"

namespace {

using nlohmann::json;
using velmor::ConfigurationLocale;
using velmor::Requete;

// This is 64 lowercase hex characters, the same shape nouveau_secret produces, so the
// one-character-off cases below compare tokens of realistic length.
constexpr std::string_view kSecret = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// The fixture registers one command, essai, which echoes its nom argument, and a configuration
// whose secret and command table the requests must match.
struct Local : ::testing::Test {
  Local() {
    table.ajouter("essai", {{"nom", velmor::TypeArgument::texte}},
                  [](const json& args) { return json{{"bonjour", args["nom"]}}; });
    configuration.secret = std::string(kSecret);
    configuration.commandes = &table;
  }
  Requete commande(std::string corps) const {
    Requete r;
    r.methode = "POST";
    r.chemin = std::string(velmor::kCheminCommandes);
    r.hote = "127.0.0.1:47810";
    r.origine = "http://127.0.0.1:47810";
    r.jeton = std::string(kSecret);
    r.corps = std::move(corps);
    return r;
  }
  velmor::TableCommandes table;
  ConfigurationLocale configuration;
};

TEST_F(Local, CommandeSeulementDeNotrePage) {
  const std::string message = R"({"commande":"essai","args":{"nom":"Awa"}})";
  auto r = velmor::repondre_local(commande(message), configuration);
  EXPECT_EQ(r.statut, 200);
  // The body is a JSON string holding the command's JSON text, so it is parsed twice.
  EXPECT_EQ(json::parse(json::parse(r.corps).get<std::string>()), (json{{"bonjour", "Awa"}}));

  // Each case changes one field of a valid request. Every refusal is 403 except GET, which fails
  // on the method with 405. A token that is one character off or one short is refused like a
  // missing one. localhost as Origin and a Host without a port fail too.
  struct Cas {
    const char* quoi;
    std::function<void(Requete&)> changer;
    int statut;
  } refus[] = {
      {"sans secret", [](Requete& q) { q.jeton.clear(); }, 403},
      {"secret voisin", [](Requete& q) { q.jeton.back() = '0'; }, 403},
      {"secret tronqué", [](Requete& q) { q.jeton.pop_back(); }, 403},
      {"autre Origin", [](Requete& q) { q.origine = "http://exemple.test"; }, 403},
      {"Origin absent", [](Requete& q) { q.origine.clear(); }, 403},
      {"Origin localhost", [](Requete& q) { q.origine = "http://localhost:47810"; }, 403},
      {"Host d'un autre nom (DNS rebinding)", [](Requete& q) { q.hote = "exemple.test:47810"; }, 403},
      {"Host sans port", [](Requete& q) { q.hote = "127.0.0.1"; }, 403},
      {"GET", [](Requete& q) { q.methode = "GET"; }, 405},
  };
  for (const auto& cas : refus) {
    Requete q = commande(message);
    cas.changer(q);
    EXPECT_EQ(velmor::repondre_local(q, configuration).statut, cas.statut) << cas.quoi;
  }
  // Without a secret of its own (no random source) the host accepts nothing.
  configuration.secret.clear();
  // With an empty configured secret, an empty token must still not match.
  Requete q = commande(message);
  q.jeton.clear();
  EXPECT_EQ(velmor::repondre_local(q, configuration).statut, 403);
}

TEST_F(Local, ErreursDeCommandeEnFrancais) {
  // Errors come back as 400 with a French message under erreur; only the message's start is
  // compared, so any detail after it is free.
  for (const auto& [corps, attendu] : std::vector<std::pair<std::string, std::string>>{
           {"pas du json", "Message invalide pour l'application"},
           {R"({"commande":"inconnue"})", "Commande inconnue : inconnue"},
       }) {
    auto r = velmor::repondre_local(commande(corps), configuration);
    EXPECT_EQ(r.statut, 400) << corps;
    EXPECT_EQ(json::parse(r.corps)["erreur"].get<std::string>().substr(0, attendu.size()), attendu) << r.corps;
  }
}

TEST_F(Local, FichiersDeLaPageAvecLeurPolitique) {
  Requete q;
  q.methode = "GET";
  q.hote = "127.0.0.1:47810";
  // A path that climbs out with .. and an unknown file both give 404.
  for (const char* chemin : {"/../index.html", "/absent.js"}) {
    q.chemin = chemin;
    EXPECT_EQ(velmor::repondre_local(q, configuration).statut, 404) << chemin;
  }
  // The bridge is a script file of its own, which the policy lets run; no inline script is.
  q.chemin = "/hote/pont.js";
  const auto pont = velmor::repondre_local(q, configuration);
  EXPECT_EQ(pont.statut, 200);
  EXPECT_EQ(pont.type_media, "text/javascript; charset=utf-8");
  EXPECT_EQ(pont.corps, velmor::script_pont(velmor::TransportPont::BoucleLocale));
  // The policy allows scripts from the page's own origin but neither eval nor inline code, which
  // is why the bridge is served as a separate file.
  const std::string_view politique = velmor::politique_securite;
  EXPECT_NE(politique.find("script-src 'self';"), std::string_view::npos);
  EXPECT_EQ(politique.find("unsafe-eval"), std::string_view::npos);
  EXPECT_EQ(politique.find("script-src 'self' 'unsafe-inline'"), std::string_view::npos);
  q.chemin = "/";
  const auto page = velmor::repondre_local(q, configuration);
  // The page check needs index.html in the build; without it the test is skipped after the bridge
  // checks have run.
  if (!velmor::trouver_ressource("index.html")) GTEST_SKIP() << "page non construite";
  EXPECT_EQ(page.statut, 200);
  // The page as built, with the bridge's script first in its head.
  std::string attendu = velmor::trouver_ressource("index.html")->octets;
  // The expected page is the built index.html with the bridge's script tag inserted right after
  // <head>, whose 6 characters give the offset.
  attendu.insert(attendu.find("<head>") + 6, "<script src=\"/hote/pont.js\"></script>");
  EXPECT_EQ(page.corps, attendu);
  EXPECT_NE(std::find(page.entetes.begin(), page.entetes.end(),
                      std::pair<std::string, std::string>{"Content-Security-Policy", std::string(velmor::politique_securite)}),
            page.entetes.end());
  // Page files too are refused with 403 when Host names another server.
  q.hote = "exemple.test:47810";
  EXPECT_EQ(velmor::repondre_local(q, configuration).statut, 403);
}

// The real server on a free port, in raw HTTP: the checks hold on the wire too.
TEST_F(Local, ServeurReel) {
  // Port 0 lets the system pick a free port, which is read back and stored in the configuration so
  // the Host and Origin checks use it.
  const auto ecoute = velmor::plateforme::ecouter("127.0.0.1", 0);
  ASSERT_TRUE(ecoute) << ecoute.erreur().message;
  const auto socket = *ecoute;
  ASSERT_TRUE(velmor::plateforme::rendre_non_bloquant(socket));
  const std::uint16_t port = velmor::plateforme::port_local(socket).valeur();
  configuration.port = port;
  // The server hands each parsed request to repondre_local, so the checks above apply to real
  // traffic.
  velmor::ServeurLocal serveur(socket, [this](const Requete& r) { return velmor::repondre_local(r, configuration); });
  const std::string hote = "127.0.0.1:" + std::to_string(port);
  const std::string corps = R"({"commande":"essai","args":{"nom":"Awa"}})";
  const auto poster = [&](const std::string& entetes) {
    return velmor::test::http(port, "POST /hote/invoke HTTP/1.1\r\n" + entetes +
                                        "Content-Length: " + std::to_string(corps.size()) + "\r\n\r\n" + corps);
  };
  // On the wire the secret travels as Authorization: Bearer; these are the valid headers the
  // refusal cases alter.
  const std::string bons = "Host: " + hote + "\r\nOrigin: http://" + hote + "\r\nAuthorization: Bearer " +
                           std::string(kSecret) + "\r\n";
  auto r = poster(bons);
  EXPECT_EQ(r.statut, 200) << r.tete;
  EXPECT_EQ(json::parse(json::parse(r.corps).get<std::string>())["bonjour"], "Awa");
  EXPECT_EQ(poster("Host: " + hote + "\r\nOrigin: http://" + hote + "\r\n").statut, 403);
  EXPECT_EQ(poster("Host: " + hote + "\r\nOrigin: http://exemple.test\r\nAuthorization: Bearer " +
                   std::string(kSecret) + "\r\n")
                .statut,
            403);
  EXPECT_EQ(poster("Host: exemple.test:" + std::to_string(port) + "\r\nOrigin: http://" + hote +
                   "\r\nAuthorization: Bearer " + std::string(kSecret) + "\r\n")
                .statut,
            403);
  // The same strict reader as the sharing server.
  EXPECT_EQ(poster(bons + "Transfer-Encoding: chunked\r\n").statut, 400);
  // A second, disagreeing Content-Length is rejected with 400 rather than having one value picked.
  EXPECT_EQ(poster(bons + "Content-Length: 1\r\n").statut, 400);
  // A 70 KiB header line is too long for the reader and gets 431.
  EXPECT_EQ(velmor::test::http(port, "GET / HTTP/1.1\r\nHost: " + hote + "\r\nX: " + std::string(70 * 1024, 'a') +
                                         "\r\n\r\n")
                .statut,
            431);
  // A GET that carries a body is refused with 413.
  EXPECT_EQ(velmor::test::http(port, "GET / HTTP/1.1\r\nHost: " + hote + "\r\nContent-Length: 1\r\n\r\nx").statut,
            413);
  // Several at once: one thread each.
  std::vector<std::thread> fils;
  std::atomic<int> reussis{0};
  // Eight clients post at once; the counter is atomic because the threads add to it concurrently,
  // and all eight must get 200.
  for (int i = 0; i < 8; ++i) fils.emplace_back([&] { reussis += poster(bons).statut == 200; });
  for (auto& f : fils) f.join();
  EXPECT_EQ(reussis, 8);
}

TEST(SecretLocal, NeufAChaqueLancement) {
  // Two calls must differ, and each secret is 64 lowercase hex characters.
  const std::string a = velmor::nouveau_secret(), b = velmor::nouveau_secret();
  EXPECT_EQ(a.size(), 64u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
  ConfigurationLocale c;
  c.secret = a;
  // The page address puts the secret in the fragment after #hote=, and uses port 47810 when the
  // configuration sets none.
  EXPECT_EQ(velmor::adresse_page_locale(c), "http://127.0.0.1:47810/#hote=" + a);
}

TEST(LigneCommande, ArgumentsRelusTelsQuels) {
  // Plain text stays as is, and empty or spaced arguments are wrapped in quotes. Inner quotes get
  // a backslash. Backslashes are doubled only before a quote, the closing one included. For
  // example dossier followed by a space and one backslash ends with two backslashes before the
  // closing quote, while fin with a backslash then a space keeps its single backslash.
  const std::pair<const char*, const char*> cas[] = {
      {"simple", "simple"},
      {"", "\"\""},
      {"C:\\Program Files\\Edge\\msedge.exe", "\"C:\\Program Files\\Edge\\msedge.exe\""},
      {"a\"b", "\"a\\\"b\""},
      {"fin\\ ", "\"fin\\ \""},
      {"dossier \\", "\"dossier \\\\\""},
      {"x\\\\\"y", "\"x\\\\\\\\\\\"y\""},
  };
  for (const auto& [brut, cite] : cas) EXPECT_EQ(velmor::argument_cite(brut), cite) << brut;
  // The executable and the whole --user-data-dir= argument are quoted because both contain spaces,
  // while the URL, which has none, stays bare.
  EXPECT_EQ(velmor::ligne_commande_navigateur("C:\\E dge\\msedge.exe", "http://127.0.0.1:47810/#hote=ab",
                                              "C:\\Users\\Awa Diallo\\AppData\\Local\\velmor-kadro-pro\\navigateur"),
            "\"C:\\E dge\\msedge.exe\" --app=http://127.0.0.1:47810/#hote=ab "
            "\"--user-data-dir=C:\\Users\\Awa Diallo\\AppData\\Local\\velmor-kadro-pro\\navigateur\" "
            "--no-first-run --no-default-browser-check");
}

}  // namespace
