// Limits on guessing invitation codes and PINs, driven with explicit "now" values.

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/limites.h"
#include "server/limites_api.h"

namespace velmor::test {
namespace {

using nlohmann::json;

constexpr std::int64_t kT0 = 1700000000000;
constexpr std::uint32_t kAdresse = 0xC0A80142;  // 192.168.1.66
constexpr std::uint32_t kAutre = 0xC0A80117;    // 192.168.1.23

// Codes: failures at given times from given addresses, then when `adresse` may try again at `quand`.
TEST(LimiteCodes, EachAddressHasItsShareAndTheServerLimitStopsEveryAddress) {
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
      // Sixty failures fill the server: every address waits, a newcomer too.
      {"serveur plein, nouvelle adresse", six_adresses(0), kAdresse, 1000, 599000},
      {"serveur plein, adresse qui a echoue", plein_avant_lui, kAdresse, 1000, 599000},
      {"serveur plein puis sa fenetre passee", six_adresses(0), 0x0A000001, 600000, {}},
      // Its own failure leaving the window does not free it while the server is full.
      {"son echec sort avant ceux du serveur", plein_apres_lui, kAdresse, 300000, 600000},
      {"son echec est sorti", plein_apres_lui, kAdresse, 600000, 300000},
      {"ceux du serveur sont sortis", plein_apres_lui, kAdresse, 900000, {}},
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

// A full table never drops an address that still limits it: a newcomer has no room, and only
// addresses kept for the owner's history make some.
TEST(LimiteCodes, AFullTableKeepsEveryLimitAndRefusesNewcomers) {
  LimiteCodes limite;
  for (int i = 0; i < 10; ++i) limite.echec(kAdresse, kT0);
  for (std::uint32_t i = 1; i < kAdressesMax; ++i) limite.echec(0x0A000000 + i, kT0 + 1);
  EXPECT_FALSE(limite.accueille(0x0B000000, kT0 + 2));
  EXPECT_TRUE(limite.accueille(kAdresse, kT0 + 2));
  // A failure from a newcomer still counts for the server, and forgets nobody.
  limite.echec(0x0B000000, kT0 + 2);
  limite.refus(0x0B000001, kT0 + 2);
  EXPECT_EQ(limite.attente(kAdresse, kT0 + 2), kFenetreCodesMs - 1);
  EXPECT_EQ(limite.resume(kT0 + 2).size(), kAdressesMax);
  // Once their failures leave the window they are history: newcomers take their place.
  EXPECT_TRUE(limite.accueille(0x0B000000, kT0 + kFenetreCodesMs + 1));
  limite.refus(0x0B000000, kT0 + kFenetreCodesMs + 1);
  EXPECT_EQ(limite.resume(kT0 + kFenetreCodesMs + 1)[0]["adresse"], "11.0.0.0");

  LimiteCodes historique;
  for (std::uint32_t i = 0; i < kAdressesMax; ++i) historique.refus(0x0A000000 + i, kT0 + i);
  EXPECT_TRUE(historique.accueille(kAdresse, kT0 + kAdressesMax));
  historique.echec(kAdresse, kT0 + kAdressesMax);
  EXPECT_EQ(historique.resume(kT0 + kAdressesMax)[0]["echecs"], 1);
  EXPECT_EQ(historique.resume(kT0 + kAdressesMax).size(), kAdressesMax);
}

// Failures on one identifier from every address, since its last success: the hundredth locks
// it until the owner lifts it, whatever the time.
TEST(LimiteConnexions, AnIdentifierIsLockedPastItsBudgetUntilLifted) {
  struct Cas {
    std::string nom;
    int avant_succes;  // failures, then a success from one address
    int apres;         // then failures
    bool verrouille;
  } cas[] = {
      {"99 echecs", 0, 99, false},
      {"100 echecs", 0, 100, true},
      {"un succes remet a zero", 99, 99, false},
      {"un succes puis 100", 99, 100, true},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    LimiteConnexions limite;
    std::uint32_t adresse = 0x0A000000;
    for (int i = 0; i < c.avant_succes; ++i) limite.echec("gerant", adresse++, kT0);
    limite.succes("gerant", kAutre);
    for (int i = 0; i < c.apres; ++i) limite.echec("gerant", adresse++, kT0);
    EXPECT_EQ(limite.verrouille("gerant"), c.verrouille);
    EXPECT_FALSE(limite.verrouille("caisse bar"));
  }

  LimiteConnexions limite;
  for (int i = 0; i < kEchecsAvantVerrou; ++i) limite.echec("inconnu", 0x0A000000 + i, kT0, false);
  for (int i = 0; i < kEchecsAvantVerrou + 5; ++i) limite.echec("gerant", 0x0A000000 + i, kT0 + i);
  EXPECT_TRUE(limite.verrouille("inconnu"));
  json verrous = limite.verrous();
  EXPECT_EQ(
      verrous,
      (json{{{"identifiant", "inconnu"}, {"echecs", 100}, {"verrouille_le_ms", kT0}, {"compte_existant", false}},
            {{"identifiant", "gerant"}, {"echecs", 105}, {"verrouille_le_ms", kT0 + 99}, {"compte_existant", true}}}));
  EXPECT_TRUE(limite.verrouille("gerant"));
  // Read back after a restart; malformed entries are skipped.
  LimiteConnexions relu;
  json fichier = verrous;
  fichier.push_back({{"identifiant", 3}});
  fichier.push_back({{"identifiant", ""}});
  fichier.push_back("gerant");
  relu.restaurer(fichier);
  EXPECT_EQ(relu.verrous(), verrous);
  // Lifted: budget and pairs start again.
  EXPECT_TRUE(limite.lever("gerant"));
  EXPECT_FALSE(limite.lever("gerant"));
  EXPECT_FALSE(limite.verrouille("gerant"));
  EXPECT_EQ(limite.blocage("gerant", 0x0A000000, kT0 + 200), std::nullopt);
  EXPECT_EQ(limite.delai("gerant", kT0 + 200), 0);
  for (int i = 0; i < kEchecsAvantVerrou - 1; ++i) limite.echec("gerant", 0x0A000000 + i, kT0 + 300);
  EXPECT_FALSE(limite.verrouille("gerant"));
}

// The pairs' table: each address holds a share, a full table takes no newcomer, and an idle
// unlocked pair leaves after a day.
TEST(LimiteConnexions, AFullPairTableRefusesNewcomersWithoutForgettingAnyone) {
  LimiteConnexions limite;
  for (std::size_t n = 0; n < kPairesParAdresseMax; ++n) limite.echec("id" + std::to_string(n), kAdresse, kT0);
  EXPECT_FALSE(limite.accueille("autre", kAdresse, kT0));
  EXPECT_TRUE(limite.accueille("id0", kAdresse, kT0));
  EXPECT_TRUE(limite.accueille("autre", kAutre, kT0));

  // Identifiers: accounts' entries never make room, so a new name is refused when they fill
  // the table; one unknown name's entry would make room.
  json comptes = json::array();
  for (std::size_t n = 0; n < kIdentifiantsMax; ++n) comptes.push_back({{"identifiant", "c" + std::to_string(n)}});
  LimiteConnexions pleine;
  pleine.restaurer(comptes);
  EXPECT_FALSE(pleine.accueille("nouveau", kAutre, kT0));
  EXPECT_TRUE(pleine.accueille("c0", kAutre, kT0));
  comptes[0]["compte_existant"] = false;
  LimiteConnexions presque;
  presque.restaurer(comptes);
  EXPECT_TRUE(presque.accueille("nouveau", kAutre, kT0));
  presque.echec("nouveau", kAutre, kT0);
  EXPECT_FALSE(presque.verrouille("c0"));
  EXPECT_EQ(presque.verrous().size(), kIdentifiantsMax - 1);
  // A remembered pair is still counted.
  for (int i = 0; i < 4; ++i) limite.echec("id0", kAdresse, kT0);
  EXPECT_EQ(limite.blocage("id0", kAdresse, kT0), 30000);

  for (std::uint32_t a = 1; a < kPairesMax / kPairesParAdresseMax; ++a)
    for (std::size_t n = 0; n < kPairesParAdresseMax; ++n)
      limite.echec("id" + std::to_string(n), 0x0A000000 + a, kT0 + 1);
  EXPECT_FALSE(limite.accueille("id0", kAutre, kT0 + 2));
  EXPECT_TRUE(limite.accueille("id0", 0x0A000001, kT0 + 2));
  EXPECT_EQ(limite.blocage("id0", kAdresse, kT0 + 2), 29998);
  // A day idle: the unlocked pairs leave, the room is back.
  EXPECT_FALSE(limite.accueille("id0", kAutre, kT0 - 1 + kOubliPaireMs));
  EXPECT_TRUE(limite.accueille("id0", kAutre, kT0 + kOubliPaireMs));
  EXPECT_EQ(limite.blocage("id0", kAdresse, kT0 + kOubliPaireMs), std::nullopt);
}

}  // namespace
}  // namespace velmor::test
