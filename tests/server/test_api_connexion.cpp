// Device sign-in: info, salt, joining with an invitation, login, sessions and logout.

#include <regex>
#include <string>
#include <vector>

#include "api_test.h"
#include "server/commandes_wifi.h"

namespace velmor::test {
namespace {

class ApiConnexion : public AppelsApi {};

TEST_F(ApiConnexion, InfoNeedsNoSessionAndNamesTheOrganisation) {
  Reponse r = get("/api/wifi/info");
  EXPECT_EQ(r.statut, 200);
  EXPECT_EQ(r.corps, (json{{"mode_principal", true},
                           {"app_nom", "VELMOR Kadro Pro"},
                           {"app_version", "1.0.0"},
                           {"structure_nom", "Maquis Le Baobab"},
                           {"revision", etat.revision},
                           {"heure_ms", horloge()}}));
  etat.structure = {{"nomOrganisme", 12}};
  EXPECT_EQ(get("/api/wifi/info").corps["structure_nom"], "Mon Entreprise");
}

TEST_F(ApiConnexion, InfoWithATokenKeepsTheSessionAliveAndReportsItsEnd) {
  std::string jeton = ouvrir_session("caisse bar");
  for (int i = 0; i < 3; ++i) {
    horloge.avancer(240000);
    ASSERT_EQ(get("/api/wifi/info", jeton).statut, 200);
  }
  // Twelve minutes after sign-in, the polls kept it active.
  EXPECT_EQ(get("/api/wifi/snapshot", jeton).statut, 200);
  attendre_refus(get("/api/wifi/info", std::string(64, '0')), 401, "Session inconnue ou expirée.");
  post("/api/wifi/logout", json::object(), jeton);
  attendre_refus(get("/api/wifi/info", jeton), 401, "Session révoquée par le Propriétaire.");
  EXPECT_EQ(get("/api/wifi/info").statut, 200);
}

TEST_F(ApiConnexion, SaltFindsTheAccountByDecodedLowerCasedIdentifier) {
  compte_nomme("gerant")->at("actif") = false;
  compte_nomme("lecteur1")->at("identifiant") = "Élodie";
  struct Cas {
    std::string requete;
    int statut;
    std::string erreur;
  } cas[] = {
      {"identifiant=Caisse%20Bar", 200, ""},
      {"identifiant=caisse+BAR", 200, ""},
      {"identifiant=%C3%89LODIE", 200, ""},
      {"identifiant=%c3%a9lodie", 200, ""},
      {"x=1&identifiant=%20PATRON%20&identifiant=autre", 200, ""},
      {"identifiant=inconnu", 404, "Identifiant collaborateur introuvable sur l'appareil maître."},
      {"identifiants=patron", 404, "Identifiant collaborateur introuvable sur l'appareil maître."},
      {"identifiant=%FF%FE", 404, "Identifiant collaborateur introuvable sur l'appareil maître."},
      {"identifiant=gerant", 403, "Ce compte a été révoqué par le Propriétaire."},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.requete);
    Reponse r = get("/api/wifi/salt?" + c.requete);
    if (c.statut != 200) {
      attendre_refus(r, c.statut, c.erreur);
      continue;
    }
    EXPECT_EQ(r.statut, 200);
    EXPECT_EQ(r.corps["sel_hex"], "00112233445566778899aabbccddeeff");
    EXPECT_FALSE(r.corps.contains("pin_hash_hex"));
  }
  EXPECT_EQ(get("/api/wifi/salt?identifiant=Caisse%20Bar").corps["a_mot_de_passe"], true);
  EXPECT_EQ(get("/api/wifi/salt?identifiant=patron").corps["a_mot_de_passe"], false);
}

TEST_F(ApiConnexion, LoginChecksEachCredentialWithItsOwnMessage) {
  compte_nomme("gerant")->at("actif") = false;
  std::string autre(64, 'c');
  struct Cas {
    json corps;
    int statut;
    std::string erreur;
  } cas[] = {
      {identifiants("personne"), 401, "Identifiant introuvable sur l'appareil maître."},
      {identifiants("gerant"), 403, "Ce compte collaborateur a été révoqué par le Propriétaire."},
      {identifiants("caisse bar", autre), 401, "Code PIN incorrect."},
      {identifiants("caisse bar", ""), 401, "Code PIN incorrect."},
      {identifiants("caisse bar", std::string(63, 'a')), 401, "Code PIN incorrect."},
      {identifiants("caisse bar", std::string(64, 'a'), autre), 401, "Mot de passe incorrect."},
      {identifiants("caisse bar", std::string(64, 'a'), ""), 401, "Mot de passe incorrect."},
      {json::object(), 401, "Identifiant introuvable sur l'appareil maître."},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.corps.dump());
    attendre_refus(post("/api/wifi/login", c.corps), c.statut, c.erreur);
  }
  EXPECT_TRUE(etat.sessions.empty());

  // The owner has no password digest: the PIN alone opens a session.
  Reponse r = post("/api/wifi/login", identifiants(" PATRON ", std::string(64, 'a'), "ignoré"));
  ASSERT_EQ(r.statut, 200) << r.corps;
  EXPECT_TRUE(std::regex_match(r.corps["token"].get<std::string>(), std::regex("[0-9a-f]{64}")));
  EXPECT_EQ(r.corps["compte"]["identifiant"], "patron");
  for (const char* secret : {"sel_hex", "pin_hash_hex", "mot_de_passe_hash_hex"})
    EXPECT_FALSE(r.corps["compte"].contains(secret)) << secret;
  EXPECT_EQ(r.corps["structure"]["nomOrganisme"], "Maquis Le Baobab");
}

TEST_F(ApiConnexion, LoginOpensASessionAndWritesTheStateFile) {
  json corps = identifiants("sansrole");
  corps["device_label"] = std::string(98, 'x') + "éé";
  Reponse r = post("/api/wifi/login", corps);
  ASSERT_EQ(r.statut, 200);
  const json& s = etat.sessions.back();
  EXPECT_EQ(s["token"], r.corps["token"]);
  EXPECT_EQ(s["compte_id"], "c-sans");
  EXPECT_EQ(s["role"], "operateur");
  EXPECT_EQ(s["device_label"], std::string(80, 'x'));
  EXPECT_EQ(s["cree_le_ms"], kDebut);
  EXPECT_EQ(s["derniere_activite_ms"], kDebut);
  EXPECT_EQ(s["expire_le_ms"], kDebut + 86400000);
  EXPECT_EQ(s["revoquee"], false);

  post("/api/wifi/login", identifiants("patron", std::string(64, 'a'), ""));
  EXPECT_EQ(etat.sessions.back()["device_label"], "Appareil collaborateur");

  WifiState relu;
  charger_etat(relu, runtime.fichier_etat(), horloge());
  EXPECT_EQ(relu.sessions, etat.sessions);
}

TEST_F(ApiConnexion, RepeatedWrongCredentialsLockTheGuessingAddressForADoublingDelay) {
  const std::string faux(64, 'f');
  const std::string bloque = "Trop de tentatives incorrectes depuis cet appareil pour ce compte. Réessayez dans ";
  auto echouer = [&] {
    attendre_refus(post("/api/wifi/login", identifiants("caisse bar", faux), "", kInvite), 401, "Code PIN incorrect.");
  };
  for (int i = 0; i < 4; ++i) echouer();
  // A mistyped password counts like a wrong PIN.
  attendre_refus(post("/api/wifi/login", identifiants("caisse bar", std::string(64, 'a'), faux), "", kInvite), 401,
                 "Mot de passe incorrect.");

  struct Palier {
    std::int64_t delai_ms;
    std::string texte;
  } paliers[] = {{30000, "30 secondes"}, {60000, "60 secondes"}, {120000, "2 minutes"}, {240000, "4 minutes"},
                 {480000, "8 minutes"},  {900000, "15 minutes"}, {900000, "15 minutes"}};
  for (const Palier& p : paliers) {
    SCOPED_TRACE(p.delai_ms);
    // Locked from that address: even the right credentials are refused, with when to retry.
    attendre_refus(post("/api/wifi/login", identifiants("caisse bar"), "", kInvite), 401, bloque + p.texte + ".");
    // The account's own phone signs in all the while.
    EXPECT_EQ(post("/api/wifi/login", identifiants("caisse bar")).statut, 200);
    horloge.avancer(p.delai_ms - 1);
    EXPECT_EQ(post("/api/wifi/login", identifiants("caisse bar"), "", kInvite).corps["erreur"],
              bloque + "1 seconde.");
    horloge.avancer(1);
    echouer();
  }
  horloge.avancer(900000);
  EXPECT_EQ(post("/api/wifi/login", identifiants("caisse bar"), "", kInvite).statut, 200);
  // A success starts the count again: four more failures do not lock.
  for (int i = 0; i < 4; ++i) echouer();
  EXPECT_EQ(post("/api/wifi/login", identifiants("caisse bar"), "", kInvite).statut, 200);
}

// Failures from every address together slow the identifier's answers down, never refuse them.
TEST_F(ApiConnexion, FailuresFromManyAddressesDelayButNeverRefuseTheRightPin) {
  const std::string faux(64, 'f');
  struct Cas {
    int echecs;  // on "gerant" within the last 15 minutes, one per address
    std::int64_t delai_ms;
  } cas[] = {{0, 0}, {5, 0}, {6, 100}, {10, 500}, {25, 2000}, {32, 2000}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.echecs);
    WifiState etat_cas;
    appliquer_snapshot(etat_cas, snapshot_exemple());
    for (int i = 0; i < c.echecs; ++i)
      appel(etat_cas, options, "POST", "/api/wifi/login", identifiants("gerant", faux), "", 0x0A000001 + i);
    Reponse r = appel(etat_cas, options, "POST", "/api/wifi/login", identifiants("gerant"));
    EXPECT_EQ(r.statut, 200) << r.corps;
    EXPECT_EQ(r.differe_ms, c.delai_ms);
    // Another identifier is not slowed.
    EXPECT_EQ(appel(etat_cas, options, "POST", "/api/wifi/login", identifiants("lecteur1")).differe_ms, 0);
  }
  // The failures leave the count after 15 minutes.
  WifiState etat_cas;
  appliquer_snapshot(etat_cas, snapshot_exemple());
  for (int i = 0; i < 10; ++i)
    appel(etat_cas, options, "POST", "/api/wifi/login", identifiants("gerant", faux), "", 0x0A000001 + i);
  horloge.avancer(900000);
  EXPECT_EQ(appel(etat_cas, options, "POST", "/api/wifi/login", identifiants("gerant")).differe_ms, 0);
}

TEST_F(ApiConnexion, FirstAccessReplacesDigestsThatSurviveSnapshotsUntilPulled) {
  json* caisse = compte_nomme("Caisse Bar");
  (*caisse)["premier_acces"] = true;
  attendre_refus(post("/api/wifi/login", identifiants("caisse bar")), 400,
                 "Premier accès : vous devez définir votre nouveau mot de passe personnel (6+ "
                 "caractères) et votre nouveau PIN à 6 chiffres.");
  json corps = identifiants("caisse bar");
  corps.update({{"nouveau_sel_hex", "5e15"}, {"nouveau_pin_hash_hex", "d1"}, {"nouveau_mdp_hash_hex", "d2"}});
  Reponse r = post("/api/wifi/login", corps);
  ASSERT_EQ(r.statut, 200) << r.corps;
  EXPECT_EQ(r.corps["compte"]["premier_acces"], false);

  appliquer_snapshot(etat, snapshot_exemple());  // the principal has not pulled yet
  EXPECT_EQ((*compte_nomme("Caisse Bar"))["pin_hash_hex"], "d1");

  json tire = tirer_mutations_wifi(runtime, json::object()).valeur();
  ASSERT_TRUE(tire["comptes_maj"].is_array());
  EXPECT_EQ(tire["comptes_maj"][1]["sel_hex"], "5e15");
  EXPECT_EQ(tire["comptes_maj"][1]["mot_de_passe_hash_hex"], "d2");
  EXPECT_TRUE(tirer_mutations_wifi(runtime, json::object()).valeur()["comptes_maj"].is_null());

  appliquer_snapshot(etat, snapshot_exemple());
  EXPECT_EQ((*compte_nomme("Caisse Bar"))["pin_hash_hex"], std::string(64, 'a'));
}

TEST_F(ApiConnexion, InvitationsMoveThroughTheirStatuses) {
  json snapshot = snapshot_exemple();
  auto invitation = [](std::string code, std::string statut, std::int64_t expire, json compte) {
    json i = {{"code", code}, {"statut", statut}, {"expire_le_ms", expire}};
    i.update(compte);
    return i;
  };
  snapshot["comptes"][3]["actif"] = false;
  snapshot["invitations"] = {
      invitation("OK1", "envoyee", kDebut + 60000, {{"collaborateur_id", "c-caisse"}}),
      invitation("PAR-NOM", "envoyee", 0, {{"identifiant", "LECTEUR1"}}),
      invitation("USEE", "consommee", 0, {{"collaborateur_id", "c-caisse"}}),
      invitation("ANNUL", "annulee", 0, {{"collaborateur_id", "c-caisse"}}),
      invitation("VIEILLE", "envoyee", kDebut - 1, {{"collaborateur_id", "c-caisse"}}),
      invitation("ORPHELINE", "envoyee", 0, {{"collaborateur_id", "c-x"}}),
      invitation("REVOQUE", "envoyee", 0, {{"collaborateur_id", "c-gest"}}),
  };
  appliquer_snapshot(etat, snapshot);

  struct Cas {
    std::string code;
    int statut;
    std::string erreur;
    std::string statut_apres;
  } cas[] = {
      {" OK1 ", 200, "", "reservee"},
      {"OK1", 200, "", "reservee"},
      {"PAR-NOM", 200, "", "reservee"},
      {"ok1", 404, "Code d'invitation introuvable sur l'appareil maître.", ""},
      {"USEE", 400, "Cette invitation a déjà été utilisée.", "consommee"},
      {"ANNUL", 400, "Cette invitation a été annulée.", "annulee"},
      {"VIEILLE", 400, "Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire.", "expiree"},
      {"ORPHELINE", 404, "Compte collaborateur associé introuvable.", "envoyee"},
      {"REVOQUE", 403, "Ce compte collaborateur a été révoqué.", "envoyee"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.code);
    Reponse r = post("/api/wifi/rejoindre", {{"code", c.code}, {"device_label", "Tel"}});
    if (c.statut == 200) {
      EXPECT_EQ(r.statut, 200) << r.corps;
      EXPECT_EQ(r.corps.value("ok", false), true);
    } else {
      attendre_refus(r, c.statut, c.erreur);
    }
    for (const json& i : etat.invitations) {
      if (i["code"] == rogner(c.code) && !c.statut_apres.empty()) {
        EXPECT_EQ(i["statut"], c.statut_apres);
      }
    }
  }
  EXPECT_EQ(post("/api/wifi/rejoindre", {{"code", "OK1"}}).corps,
            (json{{"ok", true},
                  {"identifiant", "Caisse Bar"},
                  {"nom_complet", "Nom Caisse Bar"},
                  {"role", "operateur"},
                  {"premier_acces", false},
                  {"a_mot_de_passe", true},
                  {"sel_hex", "00112233445566778899aabbccddeeff"}}));

  json corps = identifiants("caisse bar");
  corps["code_invite"] = " OK1 ";
  ASSERT_EQ(post("/api/wifi/login", corps).statut, 200);
  attendre_refus(post("/api/wifi/rejoindre", {{"code", "OK1"}}), 400, "Cette invitation a déjà été utilisée.");

  // The principal gets the statuses back once, and its older list cannot undo them before.
  appliquer_snapshot(etat, snapshot);
  json tire = tirer_mutations_wifi(runtime, json::object()).valeur();
  ASSERT_TRUE(tire["invitations_maj"].is_array());
  EXPECT_EQ(tire["invitations_maj"][0]["statut"], "consommee");
  EXPECT_EQ(tire["invitations_maj"][4]["statut"], "expiree");
  EXPECT_TRUE(tirer_mutations_wifi(runtime, json::object()).valeur()["invitations_maj"].is_null());
}

// Wrong codes: 10 per address and 60 for the server in any 10 minutes; the server-wide
// limit refuses only addresses that failed already, so a first right code always passes.
TEST_F(ApiConnexion, WrongInvitationCodesAreLimitedPerAddressThenForTheServer) {
  const std::string trop = "Trop de tentatives de code. Réessayez dans ";
  json snapshot = snapshot_exemple();
  snapshot["invitations"] = {{{"code", "123456"}, {"statut", "envoyee"}, {"collaborateur_id", "c-caisse"}}};
  std::vector<std::pair<std::uint32_t, int>> six_adresses;
  for (std::uint32_t i = 0; i < 6; ++i) six_adresses.emplace_back(0x0A000001 + i, 10);
  struct Cas {
    std::string nom;
    std::vector<std::pair<std::uint32_t, int>> echecs;  // wrong codes before, per address
    std::int64_t puis_ms;                                // then the clock moves on
    std::uint32_t adresse;
    std::string code;
    int statut;
    std::string attente;  // "" or the wait in the message, then Retry-After in seconds
    std::string retry_after = "";
  } cas[] = {
      {"premier essai", {}, 0, kInvite, "000000", 404, ""},
      {"dixieme", {{kInvite, 9}}, 0, kInvite, "000000", 404, ""},
      {"onzieme", {{kInvite, 10}}, 0, kInvite, "000000", 429, "10 minutes", "600"},
      {"bon code bloque aussi", {{kInvite, 10}}, 0, kInvite, "123456", 429, "10 minutes", "600"},
      {"un autre telephone", {{kInvite, 10}}, 0, kTelephone, "123456", 200, ""},
      {"presque libre", {{kInvite, 10}}, 540001, kInvite, "000000", 429, "1 minute", "60"},
      {"fenetre passee", {{kInvite, 10}}, 600000, kInvite, "000000", 404, ""},
      {"serveur plein, nouvelle adresse", six_adresses, 0, kTelephone, "123456", 200, ""},
      {"serveur plein, adresse qui a deja echoue", {{kTelephone, 1}}, 0, kTelephone, "123456", 429, "10 minutes",
       "600"},
      {"serveur plein puis fenetre passee", six_adresses, 600000, 0x0A000001, "000000", 404, ""},
  };
  cas[8].echecs.insert(cas[8].echecs.begin(), six_adresses.begin(), six_adresses.end());
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    WifiState etat_cas;
    appliquer_snapshot(etat_cas, snapshot);
    Horloge h;
    OptionsWifi o = options;
    o.horloge = h;
    for (auto [adresse, n] : c.echecs)
      for (int i = 0; i < n; ++i)
        ASSERT_EQ(appel(etat_cas, o, "POST", "/api/wifi/rejoindre", {{"code", "999999"}}, "", adresse).statut, 404);
    h.avancer(c.puis_ms);
    Reponse r = appel(etat_cas, o, "POST", "/api/wifi/rejoindre", {{"code", c.code}}, "", c.adresse);
    EXPECT_EQ(r.statut, c.statut) << r.corps;
    if (c.statut == 429) {
      EXPECT_EQ(r.corps["erreur"], trop + c.attente + ".");
      EXPECT_EQ(r.entetes, (std::vector<std::pair<std::string, std::string>>{{"Retry-After", c.retry_after}}));
    }
  }

  // The owner sees each address with its wrong and refused attempts, latest first.
  for (int i = 0; i < 11; ++i) post("/api/wifi/rejoindre", {{"code", "999999"}}, "", kInvite);
  horloge.avancer(1000);
  post("/api/wifi/rejoindre", {{"code", "999998"}}, "", kTelephone);
  json tentatives = etat_serveur_wifi(runtime, json::object()).valeur()["tentatives_code"];
  EXPECT_EQ(tentatives, (json{{{"adresse", "192.168.1.23"}, {"echecs", 1}, {"refusees", 0}, {"derniere_ms", kDebut + 1000}},
                              {{"adresse", "192.168.1.66"}, {"echecs", 10}, {"refusees", 1}, {"derniere_ms", kDebut}}}));
}

TEST_F(ApiConnexion, SessionCheckRefusesEachEndedSessionWithItsReason) {
  attendre_refus(get("/api/wifi/snapshot"), 401, "Jeton de session manquant.");
  attendre_refus(get("/api/wifi/snapshot", std::string(64, '0')), 401, "Session inconnue ou expirée.");

  // Idle for exactly 5 minutes is accepted and restarts the clock; one millisecond more ends it.
  std::string jeton = ouvrir_session("caisse bar");
  horloge.avancer(300000);
  EXPECT_EQ(get("/api/wifi/snapshot", jeton).statut, 200);
  horloge.avancer(300001);
  attendre_refus(get("/api/wifi/snapshot", jeton), 401, "Session expirée après 5 minutes d'inactivité.");
  attendre_refus(get("/api/wifi/snapshot", jeton), 401, "Session révoquée par le Propriétaire.");

  // Used every 4 minutes, a session still ends after 24 hours.
  jeton = ouvrir_session("caisse bar");
  std::int64_t ouverture = horloge();
  while (horloge() + 240000 <= ouverture + 86400000) {
    horloge.avancer(240000);
    ASSERT_EQ(get("/api/wifi/snapshot", jeton).statut, 200);
  }
  horloge.avancer(240000);
  attendre_refus(get("/api/wifi/snapshot", jeton), 401, "Session expirée (durée maximale de 24 heures atteinte).");

  // Revoking the account on the principal ends its sessions at the next snapshot.
  jeton = ouvrir_session("caisse bar");
  std::string autre = ouvrir_session("gerant");
  json snapshot = snapshot_exemple();
  snapshot["comptes"][1]["actif"] = false;
  appliquer_snapshot(etat, snapshot);
  attendre_refus(get("/api/wifi/snapshot", jeton), 401, "Session révoquée par le Propriétaire.");
  EXPECT_EQ(get("/api/wifi/snapshot", autre).statut, 200);

  // An account that vanished leaves its session as it was.
  snapshot["comptes"].erase(3);
  etat.comptes = snapshot["comptes"];
  attendre_refus(get("/api/wifi/snapshot", autre), 401, "Compte collaborateur introuvable.");
}

TEST_F(ApiConnexion, LogoutEndsTheSessionWhateverTheToken) {
  std::string jeton = ouvrir_session("caisse bar");
  EXPECT_EQ(post("/api/wifi/logout", json::object()).corps, (json{{"ok", true}}));
  // Anyone may send these: they end nothing and do not touch the state file.
  std::filesystem::remove(runtime.fichier_etat());
  EXPECT_EQ(post("/api/wifi/logout", json::object(), "inconnu").corps, (json{{"ok", true}}));
  EXPECT_EQ(etat.sessions[0]["revoquee"], false);
  EXPECT_FALSE(std::filesystem::exists(runtime.fichier_etat()));
  EXPECT_EQ(post("/api/wifi/logout", json::object(), jeton).statut, 200);
  attendre_refus(get("/api/wifi/snapshot", jeton), 401, "Session révoquée par le Propriétaire.");
  WifiState relu;
  charger_etat(relu, runtime.fichier_etat(), horloge());
  EXPECT_TRUE(relu.sessions.empty());
}

}  // namespace
}  // namespace velmor::test
