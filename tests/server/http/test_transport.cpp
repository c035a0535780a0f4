// The request reader, the response head and the IPv4 helpers, fed from memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "server/http/transport.h"

namespace velmor::test {
namespace {

// Feeds `brut` to a request reader `morceau` bytes at a time, then reports the peer closing.
std::optional<Requete> analyser(std::string_view brut, std::size_t morceau = 4096, int* morceaux_lus = nullptr) {
  LecteurRequete lecteur;
  int lus = 0;
  auto etat = LecteurRequete::Etat::EnCours;
  while (etat == LecteurRequete::Etat::EnCours) {
    std::string_view bloc = brut.substr(0, std::min(morceau, brut.size()));
    brut.remove_prefix(bloc.size());
    ++lus;
    etat = bloc.empty() ? lecteur.terminer() : lecteur.ajouter(bloc);
  }
  if (morceaux_lus != nullptr) *morceaux_lus = lus;
  if (etat == LecteurRequete::Etat::Abandon) return std::nullopt;
  return lecteur.prendre();
}

TEST(Transport, ContentLengthAcceptsOnlyAnOptionalPlusAndDigits) {
  struct Cas {
    const char* valeur;
    std::size_t longueur;
  } cas[] = {{"12", 12},
             {"+12", 12},
             {"0012", 12},
             {"12a", 0},
             {"-3", 0},
             {"+", 0},
             {"-", 0},
             {"", 0},
             {"1 2", 0},
             {"9999999999", 4194304},
             {"4194304", 4194304},
             {"4194305", 4194304},
             {"99999999999999999999999", 0}};
  for (const Cas& c : cas) EXPECT_EQ(lire_longueur(c.valeur), c.longueur) << c.valeur;

  std::string corps(30, 'x');
  auto r = analyser("POST /api/wifi/login HTTP/1.1\r\nContent-Length:  +12 \r\n\r\n" + corps);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->corps, std::string(12, 'x'));
  r = analyser("POST / HTTP/1.1\r\ncontent-length: 12a\r\n\r\n" + corps);
  EXPECT_EQ(r->corps, "");
  r = analyser("POST / HTTP/1.1\r\nCONTENT-LENGTH: 9999999999\r\n\r\n" + std::string(4194304 + 5000, 'y'));
  EXPECT_EQ(r->corps.size(), 4194304u);
  // Shorter than announced: what arrived before the peer closed.
  r = analyser("POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nabcd");
  EXPECT_EQ(r->corps, "abcd");
}

TEST(Transport, BearerTokenComesOnlyFromABearerAuthorization) {
  struct Cas {
    std::string lignes;
    std::string jeton;
  } cas[] = {
      {"Authorization: Bearer abc123\r\n", "abc123"},
      {"authorization:bearer   abc  \r\n", "abc"},
      {"AUTHORIZATION: Basic dXNlcg==\r\n", ""},
      {"Authorization: Bearer \r\n", ""},
      {"Authorization: BEARER abc\r\n", ""},
      {"Authorization: Bearer a\r\nAuthorization: Basic b\r\n", ""},
      {"Authorization: Basic b\r\nAuthorization: Bearer z\r\n", "z"},
      {"Authorization Bearer abc\r\n", ""},
  };
  for (const Cas& c : cas) {
    auto r = analyser("GET /api/wifi/snapshot HTTP/1.1\r\n" + c.lignes + "\r\n");
    ASSERT_TRUE(r) << c.lignes;
    EXPECT_EQ(r->jeton, c.jeton) << c.lignes;
  }
}

TEST(Transport, RequestLineGivesMethodPathAndQuery) {
  auto r = analyser("  GET   /rejoindre-equipe?invite=AB%20C?x  HTTP/1.1 extra\r\nSans deux points\r\n\r\n");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->methode, "GET");
  EXPECT_EQ(r->chemin, "/rejoindre-equipe");
  EXPECT_EQ(r->requete, "invite=AB%20C?x");
  for (const char* brut : {"GET\r\n\r\n", "\r\n\r\n", "GET /x", ""}) EXPECT_FALSE(analyser(brut)) << brut;
}

TEST(Transport, HeadArrivingInSmallPiecesIsAssembledAndAnEndlessOneAbandoned) {
  std::string brut = "POST /api/wifi/login HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello";
  for (std::size_t morceau : {1u, 2u, 3u, 7u}) {
    auto r = analyser(brut, morceau);
    ASSERT_TRUE(r) << morceau;
    EXPECT_EQ(r->corps, "hello");
  }
  // A head just under the limit is read; past it the connection is dropped unread.
  std::string grande = "GET / HTTP/1.1\r\nX: " + std::string(65000, 'a') + "\r\n\r\n";
  EXPECT_TRUE(analyser(grande));
  int lus = 0;
  EXPECT_FALSE(analyser("GET / HTTP/1.1\r\nX: " + std::string(200000, 'a'), 4096, &lus));
  EXPECT_LE(lus, 17);
}

TEST(Transport, ResponseHeadIsFixed) {
  std::string tete;
  EXPECT_TRUE(tete_reponse(ReponseHttp{404, "text/plain", "Not Found"}, tete));
  EXPECT_EQ(tete,
            "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 9\r\n"
            "Cache-Control: no-store\r\nConnection: close\r\n\r\nNot Found");
  std::map<int, std::string> phrases = {{200, "OK"},
                                        {204, "No Content"},
                                        {400, "Bad Request"},
                                        {401, "Unauthorized"},
                                        {403, "Forbidden"},
                                        {404, "Not Found"},
                                        {405, "Method Not Allowed"},
                                        {409, "Conflict"},
                                        {413, "Payload Too Large"},
                                        {429, "Too Many Requests"},
                                        {500, "Internal Server Error"},
                                        {418, "Internal Server Error"}};
  for (const auto& [code, phrase] : phrases) EXPECT_EQ(phrase_statut(code), phrase) << code;
}

TEST(Transport, Ipv4TextIsFourDecimalBytes) {
  struct Cas {
    const char* texte;
    std::optional<std::uint32_t> adresse;
  } cas[] = {{"127.0.0.1", 0x7F000001},
             {"0.0.0.0", 0},
             {"255.255.255.255", 0xFFFFFFFF},
             {"192.168.1.20", 0xC0A80114},
             {"256.0.0.1", {}},
             {"1.2.3", {}},
             {"1.2.3.4.5", {}},
             {"01.2.3.4", {}},
             {"1.2.3.4 ", {}},
             {"+1.2.3.4", {}},
             {"1..3.4", {}},
             {"", {}},
             {"localhost", {}},
             {"1.2.3.0004", {}}};
  for (const Cas& c : cas) {
    EXPECT_EQ(lire_ipv4(c.texte), c.adresse) << c.texte;
    if (c.adresse) {
      EXPECT_EQ(texte_ipv4(*c.adresse), c.texte);
    }
  }
}

}  // namespace
}  // namespace velmor::test
