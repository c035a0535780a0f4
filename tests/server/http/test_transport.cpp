// The request reader, the response head and the IPv4 helpers, fed from memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "server/http/transport.h"

namespace velmor::test {
namespace {

using namespace std::string_literals;

// Feeds `brut` to a request reader `morceau` bytes at a time, then reports the peer closing;
// a head read takes a body of at most `max` bytes. A refusal gives its status and text; a
// peer gone before a whole head gives status 0.
Resultat<Requete> analyser(std::string_view brut, std::size_t morceau = 4096, int* morceaux_lus = nullptr,
                           std::size_t max = kCorpsMax) {
  using Etat = LecteurRequete::Etat;
  // One reader per call, so every case starts with no bytes buffered.
  LecteurRequete lecteur;
  int lus = 0;
  auto etat = Etat::EnCours;
  // Each turn gives the reader the next `morceau` bytes. Once the input runs out, an empty block
  // makes the reader hear that the peer closed.
  while (etat == Etat::EnCours) {
    // Example: 10 bytes with morceau 4 give blocks of 4, 4 and 2, then an empty one, so lus ends
    // at 4 if the reader is still waiting.
    std::string_view bloc = brut.substr(0, std::min(morceau, brut.size()));
    brut.remove_prefix(bloc.size());
    ++lus;
    etat = bloc.empty() ? lecteur.terminer() : lecteur.ajouter(bloc);
    // Tete means the head is complete. The body limit is only passed now, so a caller can pick a
    // per-route maximum after seeing the head.
    if (etat == Etat::Tete) {
      EXPECT_EQ(lecteur.tete().corps, "");  // nothing of the body before its limit is known
      etat = lecteur.lire_corps(max);
    }
  }
  if (morceaux_lus != nullptr) *morceaux_lus = lus;
  // An abandon becomes status 0 with an empty text, which statut below reports as 0.
  if (etat == Etat::Abandon) return echec("", 0);
  if (etat == Etat::Refus) return lecteur.refus();
  return lecteur.prendre();
}

// Reduces a result to one number for table checks: 200 for any accepted request, otherwise the
// refusal's status.
int statut(const Resultat<Requete>& r) { return r ? 200 : r.erreur().statut; }

constexpr std::string_view kHote = "Host: 127.0.0.1:47820\r\n";

TEST(Transport, ContentLengthIsDigitsWithinSixtyFourBits) {
  struct Cas {
    const char* valeur;
    std::optional<std::uint64_t> longueur;
  } cas[] = {{"12", 12},
             {"0012", 12},
             {"0", 0},
             {"18446744073709551615", UINT64_MAX},
             {"18446744073709551617", {}},  // 2^64 + 1
             {"99999999999999999999999", {}},
             {"+12", {}},
             {"-1", {}},
             {"12a", {}},
             {"0x10", {}},
             {"1 2", {}},
             {"1,1", {}},
             {"", {}}};
  // Only plain decimal digits pass, leading zeros included. UINT64_MAX is the last value kept and
  // 2^64 + 1 gives none. Signs, spaces, commas, a hex prefix and the empty string give no length.
  for (const Cas& c : cas) EXPECT_EQ(lire_longueur(c.valeur), c.longueur) << c.valeur;

  std::string corps(30, 'x');
  // Spaces around the value are accepted, and only the first 12 of the 30 bytes after the head
  // become this request's body.
  auto r = analyser("POST /api/wifi/login HTTP/1.1\r\nHost: a:1\r\nContent-Length:  12 \r\n\r\n" + corps);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->corps, std::string(12, 'x'));  // what follows is not this request's
}

// Every head a strict reader could take two ways, or that is too large, is refused with its
// status and a French text; the neighbouring valid forms are read.
TEST(Transport, AmbiguousOrOversizedHeadsAreRefused) {
  std::string cent, cent_un;
  // 99 numbered lines plus Host make 100 header lines, which are read. cent_un adds a 101st line,
  // which is refused with 431.
  for (int i = 0; i < 99; ++i) cent += "X-" + std::to_string(i) + ": a\r\n";
  cent += kHote;
  cent_un = cent + "X-Encore: b\r\n";
  struct Cas {
    std::string brut;
    int statut;
    std::string erreur = "";
  } cas[] = {
      {"POST /a HTTP/1.1\r\nHost: a:1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\nabc", 400,
       "Content-Length et Transfer-Encoding ensemble sont refusés."},
      {"POST /a HTTP/1.1\r\nHost: a:1\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\nabc", 400,
       "Content-Length et Transfer-Encoding ensemble sont refusés."},
      {"POST /a HTTP/1.1\r\nHost: a:1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", 400,
       "Transfer-Encoding n'est pas pris en charge par ce serveur."},
      {"POST /a HTTP/1.1\r\nHost: a:1\r\nContent-Length: 3\r\nContent-Length: 5\r\n\r\nabcde", 400,
       "Longueur de contenu répétée."},
      {"POST /a HTTP/1.1\r\nHost: a:1\r\nContent-Length: 3\r\nContent-Length: 3\r\n\r\nabc", 400,
       "Longueur de contenu répétée."},
      {"POST /a HTTP/1.1\r\nHost: a:1\r\nContent-Length: -1\r\n\r\n", 400, "Longueur de contenu invalide."},
      {"POST /a HTTP/1.1\r\nHost: a:1\r\nContent-Length: 18446744073709551617\r\n\r\n", 400,
       "Longueur de contenu invalide."},
      {"POST /a HTTP/1.1\r\nHost: a:1\r\nContent-Length: 3, 3\r\n\r\nabc", 400, "Longueur de contenu invalide."},
      {"POST /a HTTP/1.1\r\nHost: a:1\r\nContent-Length: 4194305\r\n\r\n", 413,
       "Requête trop volumineuse pour ce serveur."},
      {"POST /a HTTP/1.1\r\nHost: a:1\r\nContent-Length: 10\r\n\r\nabcd", 400, "Corps de requête incomplet."},
      {"GET / HTTP/1.1\nHost: a:1\n\n", 400, "Requête HTTP mal formée : chaque ligne doit finir par CR LF."},
      {"GET / HTTP/1.1\r\nHost: a:1\n\r\n", 400, "Requête HTTP mal formée : chaque ligne doit finir par CR LF."},
      {"GET / HTTP/1.1\r\nHost: a:1\rX: y\r\n\r\n", 400,
       "Requête HTTP mal formée : chaque ligne doit finir par CR LF."},
      {"GET / HTTP/1.1\r\nHost: a:1\r\nX-Long: a\r\n b\r\n\r\n", 400,
       "Requête HTTP mal formée : les en-têtes repliés sur plusieurs lignes sont refusés."},
      {"GET / HTTP/1.1\r\nHost : a:1\r\n\r\n", 400, "Requête HTTP mal formée : en-tête invalide."},
      {"GET / HTTP/1.1\r\nHost: a:1\r\nSans deux points\r\n\r\n", 400, "Requête HTTP mal formée : en-tête invalide."},
      {"GET / HTTP/1.1\r\nHost: a:1\r\nX: a\0b\r\n\r\n"s, 400, "Requête HTTP mal formée : en-tête invalide."},
      {"GET / HTTP/1.1\r\n\r\n", 400, "En-tête Host manquant ou répété."},
      {"GET / HTTP/1.1\r\nHost: a:1\r\nHost: b:1\r\n\r\n", 400, "En-tête Host manquant ou répété."},
      {"GET / HTTP/1.0\r\n\r\n", 200},
      {"GET  / HTTP/1.1\r\nHost: a:1\r\n\r\n", 400, "Requête HTTP mal formée : ligne de requête invalide."},
      {"GET / HTTP/1.1 \r\nHost: a:1\r\n\r\n", 400, "Requête HTTP mal formée : ligne de requête invalide."},
      {"GET http://evil.example/ HTTP/1.1\r\nHost: a:1\r\n\r\n", 400,
       "Requête HTTP mal formée : ligne de requête invalide."},
      {"GET / HTTP/2.0\r\nHost: a:1\r\n\r\n", 400, "Requête HTTP mal formée : ligne de requête invalide."},
      {"G(T / HTTP/1.1\r\nHost: a:1\r\n\r\n", 400, "Requête HTTP mal formée : ligne de requête invalide."},
      {"\r\nGET / HTTP/1.1\r\nHost: a:1\r\n\r\n", 400, "Requête HTTP mal formée : ligne de requête invalide."},
      {"GET / HTTP/1.1\r\n" + cent + "\r\n", 200},
      {"GET / HTTP/1.1\r\n" + cent_un + "\r\n", 431, "En-têtes de requête trop volumineux."},
      {"GET / HTTP/1.1\r\n" + std::string(kHote) + "X: " + std::string(70 * 1024, 'a') + "\r\n\r\n", 431,
       "En-têtes de requête trop volumineux."},
      {"GET / HTTP/1.1\r\n" + std::string(kHote) + "X: " + std::string(65000, 'a') + "\r\n\r\n", 200},
  };
  for (const Cas& c : cas) {
    // Each head is fed one byte at a time, in 7-byte pieces and whole. A result that depended on
    // where a read splits the input would differ across these three.
    for (std::size_t morceau : {1u, 7u, 4096u}) {
      SCOPED_TRACE(c.brut.substr(0, 120) + " / " + std::to_string(morceau));
      Resultat<Requete> r = analyser(c.brut, morceau);
      EXPECT_EQ(statut(r), c.statut);
      if (!r) EXPECT_EQ(r.erreur().message, c.erreur);
    }
  }
}

TEST(Transport, ABodyOverItsRoutesLimitIsRefusedWithoutBeingKept) {
  std::string brut = "POST /api/wifi/login HTTP/1.1\r\nHost: a:1\r\nContent-Length: 5\r\n\r\nhello";
  // A limit equal to the body size keeps the body. One byte less gives 413, and a limit of 0 still
  // accepts Content-Length: 0.
  EXPECT_EQ(analyser(brut, 4096, nullptr, 5)->corps, "hello");
  Resultat<Requete> r = analyser(brut, 4096, nullptr, 4);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.erreur().statut, 413);
  r = analyser("GET / HTTP/1.1\r\nHost: a:1\r\nContent-Length: 1\r\n\r\nx", 4096, nullptr, 0);
  EXPECT_EQ(statut(r), 413);
  EXPECT_EQ(statut(analyser("GET / HTTP/1.1\r\nHost: a:1\r\nContent-Length: 0\r\n\r\n", 4096, nullptr, 0)), 200);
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
  };
  for (const Cas& c : cas) {
    // A lower-case header name and scheme with extra spaces still give abc, while BEARER gives
    // nothing. With two Authorization lines the last one decides, so a Basic after a Bearer leaves
    // no token.
    auto r = analyser("GET /api/wifi/snapshot HTTP/1.1\r\n" + std::string(kHote) + c.lignes + "\r\n");
    ASSERT_TRUE(r) << c.lignes;
    EXPECT_EQ(r->jeton, c.jeton) << c.lignes;
  }
}

TEST(Transport, RequestLineGivesMethodPathAndQuery) {
  // Only the first ? splits path from query. A later ? and percent escapes stay in the query as
  // sent, and the Host value keeps its case.
  auto r = analyser("GET /rejoindre-equipe?invite=AB%20C?x HTTP/1.1\r\nHost: EQUIPE:1\r\n\r\n");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->methode, "GET");
  EXPECT_EQ(r->chemin, "/rejoindre-equipe");
  EXPECT_EQ(r->requete, "invite=AB%20C?x");
  EXPECT_EQ(r->hote, "EQUIPE:1");
  // Closed before a whole head: dropped without answer.
  for (const char* brut : {"GET /x", "", "GET / HTTP/1.1\r\nHost: a:1\r\n"}) {
    auto abandon = analyser(brut);
    ASSERT_FALSE(abandon) << brut;
    EXPECT_EQ(abandon.erreur().statut, 0) << brut;
  }
}

TEST(Transport, AnEndlessHeadIsRefusedOnceItPassesTheLimit) {
  // Refused as soon as it passes the limit, without waiting for more.
  int lus = 0;
  // 200000 bytes in 4096-byte blocks would take 49 reads. The refusal must come within 17 reads,
  // that is 69632 bytes.
  EXPECT_EQ(statut(analyser("GET / HTTP/1.1\r\nX: " + std::string(200000, 'a'), 4096, &lus)), 431);
  EXPECT_LE(lus, 17);
  // So are endless header lines, long before the size limit.
  std::string lignes = "GET / HTTP/1.1\r\n";
  for (int i = 0; i < 13000; ++i) lignes += "X: a\r\n";
  // Two 4096-byte reads hold about 1365 of these 6-byte lines, well past the 100-line limit shown
  // above.
  EXPECT_EQ(statut(analyser(lignes, 4096, &lus)), 431);
  EXPECT_LE(lus, 2);
}

TEST(Transport, HostsAreTheAnnouncedAddressAndTheLoopbackNamesWithThePort) {
  // The loopback names come first and the announced address last, each with the port.
  std::vector<std::string> admis = hotes_admis("192.168.1.20", 47820);
  EXPECT_EQ(admis, (std::vector<std::string>{"127.0.0.1:47820", "localhost:47820", "192.168.1.20:47820"}));
  EXPECT_EQ(hotes_admis("127.0.0.1", 5).size(), 2u);
  struct Cas {
    const char* hote;
    bool admis;
  } cas[] = {{"192.168.1.20:47820", true}, {"127.0.0.1:47820", true},    {"LocalHost:47820", true},
             {"evil.example", false},      {"evil.example:47820", false}, {"192.168.1.20", false},
             {"192.168.1.20:47821", false}, {"127.0.0.1", false},         {"", false},
             {"localhost.:47820", false},  {"[::1]:47820", false},        {"192.168.1.20:47820 ", false}};
  // Host names match without regard to case. A missing or different port, a trailing dot or space,
  // and an IPv6 literal are all refused.
  for (const Cas& c : cas) EXPECT_EQ(hote_admis(c.hote, admis), c.admis) << c.hote;
}

TEST(Transport, ResponseHeadIsFixed) {
  std::string tete;
  // The head holds only these fixed lines, Content-Length counts the 9 body bytes, and the body
  // follows the blank line in the same string.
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
                                        {421, "Misdirected Request"},
                                        {429, "Too Many Requests"},
                                        {431, "Request Header Fields Too Large"},
                                        {500, "Internal Server Error"},
                                        {418, "Internal Server Error"}};
  // A code with no phrase of its own, here 418, falls back to Internal Server Error.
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
  // Each address that parses is also turned back into text and must give the same string, so
  // canonical forms round-trip. Leading zeros, a wrong number of parts and stray spaces are
  // refused.
  for (const Cas& c : cas) {
    EXPECT_EQ(lire_ipv4(c.texte), c.adresse) << c.texte;
    if (c.adresse) {
      EXPECT_EQ(texte_ipv4(*c.adresse), c.texte);
    }
  }
}

}  // namespace
}  // namespace velmor::test
