/*
 * A gtest fixture that gives each test a fresh temporary folder, a clock moved by hand, and a
 * runtime built from test options over both; SetUp loads the example snapshot into it. Tests call
 * the API through get and post, which hand the fixture's state and options to appel, so a state
 * file is written under the folder whenever a call asks for a save. attendre_refus checks the
 * three parts of a refusal.
 */
#pragma once
// The device API called as plain functions over the example business, with a hand-driven
// clock: shared by the sign-in, replication and routing tests.

#include <cstdint>
#include <string>
#include <utility>

#include "outils_test.h"

namespace velmor::test {

class AppelsApi : public testing::Test {
 protected:
  DossierTemporaire dossier;
  Horloge horloge;
  // Built after dossier and horloge because members are built in declaration order; options_test
  // needs the clock and the folder path.
  WifiRuntime runtime{options_test(horloge, dossier.chemin())};
  // These references point into runtime, which is why runtime is declared above them.
  WifiState& etat = runtime.etat;
  const OptionsWifi& options = runtime.options;

  void SetUp() override { appliquer_snapshot(etat, snapshot_exemple()); }

  Reponse get(std::string chemin, std::string jeton = "") {
    return appel(etat, options, "GET", std::move(chemin), json::object(), std::move(jeton));
  }
  Reponse post(std::string chemin, const json& corps, std::string jeton = "", std::uint32_t adresse = kTelephone) {
    return appel(etat, options, "POST", std::move(chemin), corps, std::move(jeton), adresse);
  }
  std::string ouvrir_session(const std::string& identifiant) {
    Reponse r = post("/api/wifi/login", identifiants(identifiant));
    EXPECT_EQ(r.statut, 200) << r.corps;
    // A failed sign-in yields an empty token, which later calls then reject.
    return r.corps.value("token", "");
  }
  Reponse upsert(const std::string& jeton, json record, std::string op, json extra = json::object()) {
    json corps = {{"type", "upsert"}, {"table", "carte_boissons"}, {"op_uuid", op}, {"record", record}};
    corps.update(extra);
    return post("/api/wifi/mutate", corps, jeton);
  }
  // Compares the stored identifier exactly, case included, and returns null when no account
  // matches.
  json* compte_nomme(const std::string& identifiant) {
    for (json& c : etat.comptes)
      if (c["identifiant"] == identifiant) return &c;
    return nullptr;
  }
};

inline void attendre_refus(const Reponse& r, int statut, const std::string& erreur) {
  EXPECT_EQ(r.statut, statut) << r.corps;
  EXPECT_EQ(r.corps.value("ok", true), false) << r.corps;
  EXPECT_EQ(r.corps.value("erreur", ""), erreur) << r.corps;
}

}  // namespace velmor::test
