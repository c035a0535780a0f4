// Limits on guessing invitation codes and PINs, driven with explicit "now" values.

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/limites.h"

namespace velmor::test {
namespace {

using nlohmann::json;

constexpr std::int64_t kT0 = 1700000000000;
constexpr std::uint32_t kAdresse = 0xC0A80142;  // 192.168.1.66
constexpr std::uint32_t kAutre = 0xC0A80117;    // 192.168.1.23

// Codes: failures at given times from given addresses, then when `adresse` may try again at `quand`.
TEST(LimiteCodes, EachAddressHasItsShareAndTheServerLimitOnlyStopsAddressesThatFailed) {
  struct Echecs {
    std::uint32_t adresse;
    int nombre;
    std::int64_t depuis;   // the first at kT0 + depuis
    std::int64_t pas = 0;  // then one every `pas` ms
  };
  auto six_adresses = [](std::int64_t depuis) {
    std::vector<Echecs> e;
    for (std::uint32_t i = 0; i < 6; ++i) e.push_back({0x0A000001 + i, 10, depuis});
    return e;
  };
  // Sixty failures fill the server after (or before) one of kAdresse's.
  std::vector<Echecs> plein_apres_lui = {{kAdresse, 1, 0}};
  for (const Echecs& e : six_adresses(300000)) plein_apres_lui.push_back(e);
  std::vector<Echecs> plein_avant_lui = six_adresses(0);
  plein_avant_lui.push_back({kAdresse, 1, 1000});
  struct Cas {
    std::string nom;
    std::vector<Echecs> echecs;
    std::uint32_t adresse;
    std::int64_t quand;  // kT0 + quand
    std::optional<std::int64_t> attente;
  } cas[] = {
      {"aucun echec", {}, kAdresse, 0, {}},
      {"neuf echecs", {{kAdresse, 9, 0}}, kAdresse, 0, {}},
      {"dix echecs", {{kAdresse, 10, 0}}, kAdresse, 0, 600000},
      {"dix echecs, une autre adresse", {{kAdresse, 10, 0}}, kAutre, 0, {}},
      {"presque sortis de la fenetre", {{kAdresse, 10, 0}}, kAdresse, 599999, 1},
      {"sortis de la fenetre", {{kAdresse, 10, 0}}, kAdresse, 600000, {}},
      // The oldest of its last ten leaving the window frees the address.
      {"echecs etales", {{kAdresse, 10, 0, 1000}}, kAdresse, 9000, 591000},
      {"le plus ancien est sorti", {{kAdresse, 10, 0, 1000}}, kAdresse, 600000, {}},
      {"douze echecs, les dix derniers comptent", {{kAdresse, 12, 0, 1000}}, kAdresse, 11000, 591000},
      // Sixty failures fill the server: a newcomer is still checked, one that failed waits.
      {"serveur plein, nouvelle adresse", six_adresses(0), kAdresse, 1000, {}},
      {"serveur plein, adresse qui a echoue", plein_avant_lui, kAdresse, 1000, 599000},
      {"serveur plein puis sa fenetre passee", six_adresses(0), 0x0A000001, 600000, {}},
      // Its own failure leaves the window before the server's do: free then.
      {"son echec sort avant ceux du serveur", plein_apres_lui, kAdresse, 300000, 300000},
      {"son echec est sorti", plein_apres_lui, kAdresse, 600000, {}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    LimiteCodes limite;
    for (const Echecs& e : c.echecs)
      for (int i = 0; i < e.nombre; ++i) limite.echec(e.adresse, kT0 + e.depuis + i * e.pas);
    EXPECT_EQ(limite.attente(c.adresse, kT0 + c.quand), c.attente);
  }
}

TEST(LimiteCodes, TheOwnerSeesEveryAddressOfTheLastHourLatestFirst) {
  LimiteCodes limite;
  EXPECT_EQ(limite.resume(kT0), json::array());
  for (int i = 0; i < 12; ++i) limite.echec(kAdresse, kT0);  // all counted, not only the last ten
  limite.refus(0x0A000001, kT0 + 200);                       // refused only
  limite.refus(kAdresse, kT0 + 500);
  limite.refus(kAdresse, kT0 + 600);
  limite.echec(kAutre, kT0 + 1000);
  EXPECT_EQ(limite.resume(kT0 + 1000),
            (json{{{"adresse", "192.168.1.23"}, {"echecs", 1}, {"refusees", 0}, {"derniere_ms", kT0 + 1000}},
                  {{"adresse", "192.168.1.66"}, {"echecs", 12}, {"refusees", 2}, {"derniere_ms", kT0 + 600}},
                  {{"adresse", "10.0.0.1"}, {"echecs", 0}, {"refusees", 1}, {"derniere_ms", kT0 + 200}}}));
  // An address leaves the list an hour after its last attempt.
  EXPECT_EQ(limite.resume(kT0 + 3600000 + 600).size(), 1u);
  EXPECT_EQ(limite.resume(kT0 + 3600000 + 600)[0]["adresse"], "192.168.1.23");
  EXPECT_EQ(limite.resume(kT0 + 3600000 + 1000), json::array());
}

// PINs: the fifth failure of a pair locks it for 30 s, each further one doubles up to 15 minutes.
TEST(LimiteConnexions, APairIsLockedAfterFiveFailuresForADoublingTime) {
  const std::vector<std::optional<std::int64_t>> apres_chaque_echec = {{},     {},     {},     {},     30000,  60000,
                                                                       120000, 240000, 480000, 900000, 900000, 900000};
  LimiteConnexions limite;
  std::int64_t maintenant = kT0;
  for (std::size_t i = 0; i < apres_chaque_echec.size(); ++i) {
    SCOPED_TRACE(i + 1);
    limite.echec("gerant", kAdresse, maintenant);
    const std::optional<std::int64_t>& duree = apres_chaque_echec[i];
    EXPECT_EQ(limite.blocage("gerant", kAdresse, maintenant), duree);
    // Never the same identifier from another address, nor another identifier from this one.
    EXPECT_EQ(limite.blocage("gerant", kAutre, maintenant), std::nullopt);
    EXPECT_EQ(limite.blocage("caisse bar", kAdresse, maintenant), std::nullopt);
    if (duree) {
      EXPECT_EQ(limite.blocage("gerant", kAdresse, maintenant + *duree - 1), 1);
      maintenant += *duree;
      EXPECT_EQ(limite.blocage("gerant", kAdresse, maintenant), std::nullopt);
    } else {
      maintenant += 1000;
    }
  }
  // A success from that pair starts the count again: four more failures do not lock.
  limite.succes("gerant", kAdresse);
  for (int i = 0; i < 4; ++i) limite.echec("gerant", kAdresse, maintenant);
  EXPECT_EQ(limite.blocage("gerant", kAdresse, maintenant), std::nullopt);
  limite.echec("gerant", kAdresse, maintenant);
  EXPECT_EQ(limite.blocage("gerant", kAdresse, maintenant), 30000);
}

// Failures on one identifier from every address slow its answers: 100 ms each past the fifth
// within 15 minutes, at most 2 s.
TEST(LimiteConnexions, FailuresOnAnIdentifierDelayItsAnswersUpToACap) {
  struct Cas {
    int echecs;  // one per address, at kT0
    std::int64_t quand;
    std::int64_t delai;
  } cas[] = {{0, 0, 0},     {5, 0, 0},     {6, 0, 100},       {10, 0, 500},
             {25, 0, 2000}, {40, 0, 2000}, {10, 899999, 500}, {10, 900000, 0}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(std::to_string(c.echecs) + " at +" + std::to_string(c.quand));
    LimiteConnexions limite;
    for (int i = 0; i < c.echecs; ++i) limite.echec("gerant", 0x0A000001 + i, kT0);
    EXPECT_EQ(limite.delai("gerant", kT0 + c.quand), c.delai);
    EXPECT_EQ(limite.delai("lecteur1", kT0 + c.quand), 0);
    // A success clears its own pair, not the identifier's recent failures.
    limite.succes("gerant", 0x0A000001);
    EXPECT_EQ(limite.delai("gerant", kT0 + c.quand), c.delai);
  }
}

}  // namespace
}  // namespace velmor::test
