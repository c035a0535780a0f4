// Device sign-in: info, salt, joining with an invitation, login, sessions and logout.

#include <array>
#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "api_test.h"
#include "server/commandes_wifi.h"
#include "server/hmac_sha256.h"
#include "server/limites_api.h"

namespace velmor::test {
namespace {

// Adds nothing to AppelsApi, but gives these tests their own suite name.
class ApiConnexion : public AppelsApi {};

// Writes two lowercase hex digits per byte, high nibble first, so byte 0xAB gives ab.
std::string hex(const std::array<std::uint8_t, 32>& octets) {
  std::string h;
  for (std::uint8_t o : octets) h += "0123456789abcdef"[o >> 4], h += "0123456789abcdef"[o & 0xF];
  return h;
}

// The fake salts' key derivation, against published vectors (FIPS 180-4 examples, RFC 4231).
TEST(HmacSha256, MatchesThePublishedVectors) {
  // The empty, two-block and million-byte inputs exercise padding across block boundaries. The
  // last HMAC case uses a 131-byte key, longer than the 64-byte block, so that key is hashed
  // first.
  EXPECT_EQ(hex(sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hex(sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(hex(sha256(std::string(1000000, 'a'))), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  EXPECT_EQ(hex(hmac_sha256(std::string(20, '\x0b'), "Hi There")),
            "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
  EXPECT_EQ(hex(hmac_sha256("Jefe", "what do ya want for nothing?")),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  EXPECT_EQ(hex(hmac_sha256(std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First")),
            "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

TEST_F(ApiConnexion, InfoNeedsNoSessionAndNamesTheOrganisation) {
  // Needs no token. heure_ms is the hand-driven clock's reading, which is still kDebut here.
  Reponse r = get("/api/wifi/info");
  EXPECT_EQ(r.statut, 200);
  EXPECT_EQ(r.corps, (json{{"mode_principal", true},
                           {"app_nom", "VELMOR Kadro Pro"},
                           {"app_version", "1.0.0"},
                           {"structure_nom", "Maquis Le Baobab"},
                           {"revision", etat.revision},
                           {"heure_ms", horloge()}}));
  // A non-string organisation name is replaced by the default name.
  etat.structure = {{"nomOrganisme", 12}};
  EXPECT_EQ(get("/api/wifi/info").corps["structure_nom"], "Mon Entreprise");
}

TEST_F(ApiConnexion, InfoWithATokenKeepsTheSessionAliveAndReportsItsEnd) {
  std::string jeton = ouvrir_session("caisse bar");
  for (int i = 0; i < 3; ++i) {
    // Each 240000 ms step stays under the 5-minute idle limit, and an info call with a token
    // counts as activity.
    horloge.avancer(240000);
    ASSERT_EQ(get("/api/wifi/info", jeton).statut, 200);
  }
  // Twelve minutes after sign-in, the polls kept it active.
  EXPECT_EQ(get("/api/wifi/snapshot", jeton).statut, 200);
  // An unknown token is refused even on this public route, rather than ignored.
  attendre_refus(get("/api/wifi/info", std::string(64, '0')), 401, "Session inconnue ou expirée.");
  post("/api/wifi/logout", json::object(), jeton);
  // After logout the same token reports revocation, while info without a token still answers 200.
  attendre_refus(get("/api/wifi/info", jeton), 401, "Session révoquée par le Propriétaire.");
  EXPECT_EQ(get("/api/wifi/info").statut, 200);
}

TEST_F(ApiConnexion, SaltFindsTheAccountByDecodedLowerCasedIdentifier) {
  // gerant is disabled to produce the 403 case. lecteur1 gets a non-ASCII identifier so that
  // percent-decoded UTF-8 is matched without regard to case.
  compte_nomme("gerant")->at("actif") = false;
  compte_nomme("lecteur1")->at("identifiant") = "Élodie";
  const std::string reel = "00112233445566778899aabbccddeeff";
  struct Cas {
    std::string requete;
    int statut;
    bool connu = true;
  } cas[] = {
      {"identifiant=Caisse%20Bar", 200},
      {"identifiant=caisse+BAR", 200},
      {"identifiant=%C3%89LODIE", 200},
      {"identifiant=%c3%a9lodie", 200},
      {"x=1&identifiant=%20PATRON%20&identifiant=autre", 200},
      {"identifiant=inconnu", 200, false},
      {"identifiants=patron", 200, false},
      {"identifiant=%FF%FE", 200, false},
      {"identifiant=gerant", 403},
  };
  // Other keys are skipped, the first identifiant wins and its spaces are trimmed. Unknown names,
  // a misspelt key or invalid UTF-8 still get 200 with a salt that is not the real one, and no
  // answer carries the PIN digest.
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.requete);
    Reponse r = get("/api/wifi/salt?" + c.requete);
    if (c.statut != 200) {
      attendre_refus(r, c.statut, "Ce compte a été révoqué par le Propriétaire.");
      continue;
    }
    EXPECT_EQ(r.statut, 200);
    if (c.connu)
      EXPECT_EQ(r.corps["sel_hex"], reel);
    else
      EXPECT_NE(r.corps["sel_hex"], reel);
    EXPECT_FALSE(r.corps.contains("pin_hash_hex"));
  }
  // a_mot_de_passe follows whether the account has a password digest, and the example owner's
  // digest is empty.
  EXPECT_EQ(get("/api/wifi/salt?identifiant=Caisse%20Bar").corps["a_mot_de_passe"], true);
  EXPECT_EQ(get("/api/wifi/salt?identifiant=patron").corps["a_mot_de_passe"], false);
}

// An unknown identifier's salt has the shape of a real one and never changes, so that the
// route tells nobody which accounts exist.
TEST_F(ApiConnexion, SaltOfAnUnknownIdentifierLooksLikeARealOneAndStays) {
  // Maps each top-level key to its JSON type name, so two answers compare by shape rather than by
  // value.
  auto forme = [](const json& corps) {
    json f = json::object();
    for (auto it = corps.begin(); it != corps.end(); ++it) f[it.key()] = it.value().type_name();
    return f;
  };
  const std::regex hex("[0-9a-f]{32}");
  json connu = get("/api/wifi/salt?identifiant=caisse%20bar").corps;
  std::map<std::string, std::string> sels;
  for (std::string identifiant : {"inconnu", "caisse%20bare", "admin", "Admin"}) {
    SCOPED_TRACE(identifiant);
    Reponse r = get("/api/wifi/salt?identifiant=" + identifiant);
    ASSERT_EQ(r.statut, 200);
    EXPECT_EQ(forme(r.corps), forme(connu));
    EXPECT_EQ(r.corps["premier_acces"], false);
    std::string sel = r.corps["sel_hex"];
    EXPECT_TRUE(std::regex_match(sel, hex)) << sel;
    // An hour later the fake salt is the same, so it does not change with the clock.
    horloge.avancer(3600000);
    EXPECT_EQ(get("/api/wifi/salt?identifiant=" + identifiant).corps["sel_hex"], sel);
    sels[sel] = identifiant;
  }
  // One per identifier, lower-cased as a real one is found.
  EXPECT_EQ(sels.size(), 3u);
  // Another server has another secret.
  WifiState autre;
  appliquer_snapshot(autre, snapshot_exemple());
  // The fresh state is used with the fixture's options, so only the state differs from the calls
  // above.
  EXPECT_EQ(sels.count(appel(autre, options, "GET", "/api/wifi/salt?identifiant=admin").corps["sel_hex"]), 0u);
}

// Salt is refused as sign-in is: for a pair locked by its failures (known identifier or not)
// and for an identifier past its budget.
TEST_F(ApiConnexion, SaltIsLimitedLikeSignIn) {
  // Five wrong PINs from kInvite lock that address-and-identifier pair for 30 seconds, whether or
  // not the account exists. The lock then covers salt and a correct login alike.
  for (std::string identifiant : {"caisse bar", "inconnu"}) {
    SCOPED_TRACE(identifiant);
    for (int i = 0; i < 5; ++i)
      attendre_refus(post("/api/wifi/login", identifiants(identifiant, std::string(64, 'c')), "", kInvite), 401,
                     "Code PIN incorrect.");
    const std::string trop =
        "Trop de tentatives incorrectes depuis cet appareil pour ce compte. Réessayez dans 30 secondes.";
    std::string requete = "/api/wifi/salt?identifiant=" + std::regex_replace(identifiant, std::regex(" "), "%20");
    attendre_refus(appel(etat, options, "GET", requete, json::object(), "", kInvite), 401, trop);
    attendre_refus(post("/api/wifi/login", identifiants(identifiant), "", kInvite), 401, trop);
    // Another address is not held back.
    EXPECT_EQ(appel(etat, options, "GET", requete, json::object(), "", kTelephone).statut, 200);
  }
}

TEST_F(ApiConnexion, LoginChecksEachCredentialWithItsOwnMessage) {
  compte_nomme("gerant")->at("actif") = false;
  std::string autre(64, 'c');
  struct Cas {
    json corps;
    int statut;
    std::string erreur;
  } cas[] = {
      // An unknown identifier answers as a wrong PIN: nothing tells it apart.
      {identifiants("personne"), 401, "Code PIN incorrect."},
      {identifiants("gerant"), 403, "Ce compte collaborateur a été révoqué par le Propriétaire."},
      {identifiants("caisse bar", autre), 401, "Code PIN incorrect."},
      {identifiants("caisse bar", ""), 401, "Code PIN incorrect."},
      {identifiants("caisse bar", std::string(63, 'a')), 401, "Code PIN incorrect."},
      {identifiants("caisse bar", std::string(64, 'a'), autre), 401, "Mot de passe incorrect."},
      {identifiants("caisse bar", std::string(64, 'a'), ""), 401, "Mot de passe incorrect."},
      {json::object(), 401, "Code PIN incorrect."},
  };
  // No case opens a session, which the check after the loop confirms.
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.corps.dump());
    attendre_refus(post("/api/wifi/login", c.corps), c.statut, c.erreur);
  }
  EXPECT_TRUE(etat.sessions.empty());

  // The owner has no password digest: the PIN alone opens a session.
  Reponse r = post("/api/wifi/login", identifiants(" PATRON ", std::string(64, 'a'), "ignoré"));
  ASSERT_EQ(r.statut, 200) << r.corps;
  // The token is 64 lowercase hex digits, and the account sent back holds none of its salt or
  // digests.
  EXPECT_TRUE(std::regex_match(r.corps["token"].get<std::string>(), std::regex("[0-9a-f]{64}")));
  EXPECT_EQ(r.corps["compte"]["identifiant"], "patron");
  for (const char* secret : {"sel_hex", "pin_hash_hex", "mot_de_passe_hash_hex"})
    EXPECT_FALSE(r.corps["compte"].contains(secret)) << secret;
  EXPECT_EQ(r.corps["structure"]["nomOrganisme"], "Maquis Le Baobab");
}

TEST_F(ApiConnexion, LoginOpensASessionAndWritesTheStateFile) {
  json corps = identifiants("sansrole");
  // 98 ASCII bytes plus two accented letters go over the limit. The label kept is its first 80 x,
  // so the accented tail is dropped.
  corps["device_label"] = std::string(98, 'x') + "éé";
  Reponse r = post("/api/wifi/login", corps);
  ASSERT_EQ(r.statut, 200);
  const json& s = etat.sessions.back();
  EXPECT_EQ(s["token"], r.corps["token"]);
  EXPECT_EQ(s["compte_id"], "c-sans");
  // An account with no role signs in as operateur.
  EXPECT_EQ(s["role"], "operateur");
  EXPECT_EQ(s["device_label"], std::string(80, 'x'));
  EXPECT_EQ(s["cree_le_ms"], kDebut);
  EXPECT_EQ(s["derniere_activite_ms"], kDebut);
  // The expiry is sign-in time plus 86400000 ms, which is 24 hours.
  EXPECT_EQ(s["expire_le_ms"], kDebut + 86400000);
  EXPECT_EQ(s["revoquee"], false);

  post("/api/wifi/login", identifiants("patron", std::string(64, 'a'), ""));
  // A login without device_label gets the default label.
  EXPECT_EQ(etat.sessions.back()["device_label"], "Appareil collaborateur");

  WifiState relu;
  // Reading the file back gives the same sessions, so login asked for a save that appel then
  // wrote.
  charger_etat(relu, runtime.fichier_etat(), horloge());
  EXPECT_EQ(relu.sessions, etat.sessions);
}

TEST_F(ApiConnexion, RepeatedWrongCredentialsLockTheGuessingAddressForADoublingDelay) {
  const std::string faux(64, 'f');
  const std::string bloque = "Trop de tentatives incorrectes depuis cet appareil pour ce compte. Réessayez dans ";
  auto echouer = [&] {
    attendre_refus(post("/api/wifi/login", identifiants("caisse bar", faux), "", kInvite), 401, "Code PIN incorrect.");
  };
  // Four wrong PINs and one wrong password from kInvite, so this fifth failure locks the pair.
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
    // One millisecond before the end, the wait left is rounded up to 1 seconde. After the last
    // millisecond, one more failure starts the next, longer lock.
    horloge.avancer(p.delai_ms - 1);
    EXPECT_EQ(post("/api/wifi/login", identifiants("caisse bar"), "", kInvite).corps["erreur"], bloque + "1 seconde.");
    horloge.avancer(1);
    echouer();
  }
  // Once the last 15-minute lock has passed, the right credentials work again from kInvite.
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
  // Up to five failures add no delay. Six give 100 ms, ten give 500 ms, and from 25 the delay
  // stays at 2000 ms.
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.echecs);
    WifiState etat_cas;
    appliquer_snapshot(etat_cas, snapshot_exemple());
    for (int i = 0; i < c.echecs; ++i)
      appel(etat_cas, options, "POST", "/api/wifi/login", identifiants("gerant", faux), "", 0x0A000001 + i);
    // The right PIN from kTelephone is still accepted; only the answer's differe_ms grows.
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
  // 900000 ms, 15 minutes, moves all ten failures out of the counting window.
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
  // Short placeholder hex values are stored as sent, as the later reads show.
  corps.update({{"nouveau_sel_hex", "5e15"}, {"nouveau_pin_hash_hex", "d1"}, {"nouveau_mdp_hash_hex", "d2"}});
  Reponse r = post("/api/wifi/login", corps);
  ASSERT_EQ(r.statut, 200) << r.corps;
  EXPECT_EQ(r.corps["compte"]["premier_acces"], false);

  appliquer_snapshot(etat, snapshot_exemple());  // the principal has not pulled yet
  // The snapshot's old digest does not overwrite d1 while the change waits for a pull.
  EXPECT_EQ((*compte_nomme("Caisse Bar"))["pin_hash_hex"], "d1");

  json tire = tirer_mutations_wifi(runtime, json::object()).valeur();
  ASSERT_TRUE(tire["comptes_maj"].is_array());
  // Index 1 is the cashier, second in the example's account list.
  EXPECT_EQ(tire["comptes_maj"][1]["sel_hex"], "5e15");
  EXPECT_EQ(tire["comptes_maj"][1]["mot_de_passe_hash_hex"], "d2");
  // A second pull has nothing left. After it, the next snapshot's digests take effect again.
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
  // Index 3 is gerant, disabled so that the REVOQUE invitation points at an inactive account.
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
  // An expire_le_ms of 0 does not expire, as PAR-NOM's success shows. VIEILLE ends one millisecond
  // before the clock.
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
  // Codes are trimmed but case-sensitive: " OK1 " matches, ok1 does not. Joining twice keeps
  // reservee, and an out-of-date invitation is marked expiree when tried.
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
      // Matches on the trimmed code. An empty statut_apres skips the cases with nothing to check.
      if (i["code"] == rogner(c.code) && !c.statut_apres.empty()) {
        EXPECT_EQ(i["statut"], c.statut_apres);
      }
    }
  }
  // A reserved invitation still answers with the account's public fields and salt, never its
  // digests.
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
  // A login naming the code moves the invitation from reservee to consommee, after which joining
  // is refused.
  ASSERT_EQ(post("/api/wifi/login", corps).statut, 200);
  attendre_refus(post("/api/wifi/rejoindre", {{"code", "OK1"}}), 400, "Cette invitation a déjà été utilisée.");

  // The principal gets the statuses back once, and its older list cannot undo them before.
  appliquer_snapshot(etat, snapshot);
  // Indexes follow the snapshot's order: 0 is OK1 and 4 is VIEILLE.
  json tire = tirer_mutations_wifi(runtime, json::object()).valeur();
  ASSERT_TRUE(tire["invitations_maj"].is_array());
  EXPECT_EQ(tire["invitations_maj"][0]["statut"], "consommee");
  EXPECT_EQ(tire["invitations_maj"][4]["statut"], "expiree");
  EXPECT_TRUE(tirer_mutations_wifi(runtime, json::object()).valeur()["invitations_maj"].is_null());
}

// Wrong codes: 10 per address and 60 for the server in any 10 minutes; the server-wide
// limit refuses every address, new ones included.
TEST_F(ApiConnexion, WrongInvitationCodesAreLimitedPerAddressThenForTheServer) {
  const std::string trop = "Trop de tentatives de code. Réessayez dans ";
  json snapshot = snapshot_exemple();
  snapshot["invitations"] = {{{"code", "123456"}, {"statut", "envoyee"}, {"collaborateur_id", "c-caisse"}}};
  std::vector<std::pair<std::uint32_t, int>> six_adresses;
  // Six addresses with ten wrong codes each make 60, the server-wide budget.
  for (std::uint32_t i = 0; i < 6; ++i) six_adresses.emplace_back(0x0A000001 + i, 10);
  struct Cas {
    std::string nom;
    std::vector<std::pair<std::uint32_t, int>> echecs;  // wrong codes before, per address
    std::int64_t puis_ms;                               // then the clock moves on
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
      {"serveur plein, nouvelle adresse", six_adresses, 0, kTelephone, "123456", 429, "10 minutes", "600"},
      {"serveur plein, adresse qui a deja echoue",
       {{kTelephone, 1}},
       0,
       kTelephone,
       "123456",
       429,
       "10 minutes",
       "600"},
      {"serveur plein puis fenetre passee", six_adresses, 600000, 0x0A000001, "000000", 404, ""},
  };
  // Its own failure first, then 59 from others fill the server.
  for (std::uint32_t i = 0; i < 6; ++i) cas[8].echecs.emplace_back(0x0A000001 + i, i < 5 ? 10 : 9);
  // Each case gets a fresh state and its own clock, so failures and windows do not carry over
  // between cases, and the fixture's clock is left alone.
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    WifiState etat_cas;
    appliquer_snapshot(etat_cas, snapshot);
    Horloge h;
    OptionsWifi o = options;
    o.horloge = h;
    // Every earlier wrong code must get 404, so none was refused before it was checked.
    for (auto [adresse, n] : c.echecs)
      for (int i = 0; i < n; ++i)
        ASSERT_EQ(appel(etat_cas, o, "POST", "/api/wifi/rejoindre", {{"code", "999999"}}, "", adresse).statut, 404);
    h.avancer(c.puis_ms);
    Reponse r = appel(etat_cas, o, "POST", "/api/wifi/rejoindre", {{"code", c.code}}, "", c.adresse);
    EXPECT_EQ(r.statut, c.statut) << r.corps;
    // Retry-After is the wait in whole seconds. Example: 540001 ms into a 600000 ms window leaves
    // 59999 ms, shown as 1 minute and 60.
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
  // Addresses are written in dotted form, and the address with the latest attempt comes first.
  EXPECT_EQ(tentatives,
            (json{{{"adresse", "192.168.1.23"}, {"echecs", 1}, {"refusees", 0}, {"derniere_ms", kDebut + 1000}},
                  {{"adresse", "192.168.1.66"}, {"echecs", 10}, {"refusees", 1}, {"derniere_ms", kDebut}}}));
}

TEST_F(ApiConnexion, SessionCheckRefusesEachEndedSessionWithItsReason) {
  // A missing token and an unknown token get different texts.
  attendre_refus(get("/api/wifi/snapshot"), 401, "Jeton de session manquant.");
  attendre_refus(get("/api/wifi/snapshot", std::string(64, '0')), 401, "Session inconnue ou expirée.");

  // Idle for exactly 5 minutes is accepted and restarts the clock; one millisecond more ends it.
  std::string jeton = ouvrir_session("caisse bar");
  horloge.avancer(300000);
  // Exactly 300000 ms idle is accepted. The next step of 300001 ms is one past the limit, measured
  // from the new last activity.
  EXPECT_EQ(get("/api/wifi/snapshot", jeton).statut, 200);
  horloge.avancer(300001);
  attendre_refus(get("/api/wifi/snapshot", jeton), 401, "Session expirée après 5 minutes d'inactivité.");
  // Once expired, the session stays refused, now reported as revoked.
  attendre_refus(get("/api/wifi/snapshot", jeton), 401, "Session révoquée par le Propriétaire.");

  // Used every 4 minutes, a session still ends after 24 hours.
  jeton = ouvrir_session("caisse bar");
  std::int64_t ouverture = horloge();
  // Steps of 240000 ms continue while the next step stays within 86400000 ms of opening, which is
  // 360 polls. One more step passes 24 hours.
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
  // Index 1 is the cashier, so only its session ends.
  snapshot["comptes"][1]["actif"] = false;
  appliquer_snapshot(etat, snapshot);
  attendre_refus(get("/api/wifi/snapshot", jeton), 401, "Session révoquée par le Propriétaire.");
  EXPECT_EQ(get("/api/wifi/snapshot", autre).statut, 200);

  // An account that vanished leaves its session as it was.
  snapshot["comptes"].erase(3);
  // Assigning comptes directly removes gerant without going through a snapshot.
  etat.comptes = snapshot["comptes"];
  attendre_refus(get("/api/wifi/snapshot", autre), 401, "Compte collaborateur introuvable.");
}

TEST_F(ApiConnexion, LogoutEndsTheSessionWhateverTheToken) {
  std::string jeton = ouvrir_session("caisse bar");
  // Logout without a token still answers ok.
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
  // The reloaded state has no sessions, so the revoked session does not survive a save and reload.
  EXPECT_TRUE(relu.sessions.empty());
}

// A guest rotating through 1,100 addresses gets no more codes checked than the server's
// budget: the live invitation is not found.
TEST_F(ApiConnexion, RotatingAddressesGetNoMoreCodesCheckedThanTheServerBudget) {
  // An invitation with statut active can be joined.
  etat.invitations = {{{"code", "004321"}, {"statut", "active"}, {"collaborateur_id", "c-caisse"}}};
  int verifies = 0, trouves = 0;
  for (int essai = 0; essai < 11000; ++essai) {
    char code[8];
    std::snprintf(code, sizeof code, "%06d", essai);
    Reponse r =
        post("/api/wifi/rejoindre", {{"code", code}}, "", 0x0A000000u + static_cast<std::uint32_t>(essai % 1100));
    verifies += r.statut == 404;
    trouves += r.statut == 200;
    if (r.statut != 404 && r.statut != 200) ASSERT_EQ(r.statut, 429) << r.corps;
    horloge.avancer(10);
  }
  EXPECT_LE(verifies, 70);
  // Only the first kCodesServeur wrong codes are checked and every later try gets 429, so the try
  // at 4321 is refused with the rest.
  EXPECT_EQ(verifies, static_cast<int>(kCodesServeur));
  EXPECT_EQ(trouves, 0);
}

// An invitation opens only the account it was made for: a phone naming another identifier
// gets "not found" (and a failure), and a sign-in with another account's code leaves it.
TEST_F(ApiConnexion, AnInvitationWorksOnlyWithItsOwnIdentifier) {
  etat.invitations = {{{"code", "111111"}, {"statut", "active"}, {"collaborateur_id", "c-caisse"}},
                      {{"code", "222222"}, {"statut", "active"}, {"identifiant", "Gerant"}}};
  struct Cas {
    std::string code;
    std::string identifiant;
    int statut;
  } cas[] = {
      {"111111", "gerant", 404}, {"222222", "caisse bar", 404}, {"111111", " Caisse Bar ", 200},
      {"222222", "GERANT", 200}, {"222222", "", 200},
  };
  // A mismatched identifier gets 404 and counts as a wrong code. With no identifier, the code
  // alone is enough.
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.code + " " + c.identifiant);
    json corps = {{"code", c.code}};
    if (!c.identifiant.empty()) corps["identifiant"] = c.identifiant;
    Reponse r = post("/api/wifi/rejoindre", corps, "", kInvite);
    EXPECT_EQ(r.statut, c.statut) << r.corps;
  }
  // The two mismatches from kInvite are the two failures recorded for it.
  EXPECT_EQ(etat.limites.codes.resume(horloge())[0]["echecs"], 2);

  json corps = identifiants("caisse bar");
  corps["code_invite"] = "222222";
  // The cashier's login with gerant's code succeeds but leaves that invitation reservee, while the
  // cashier's own code is consumed.
  ASSERT_EQ(post("/api/wifi/login", corps).statut, 200);
  EXPECT_EQ(etat.invitations[1]["statut"], "reservee");
  corps["code_invite"] = "111111";
  ASSERT_EQ(post("/api/wifi/login", corps).statut, 200);
  EXPECT_EQ(etat.invitations[0]["statut"], "consommee");
}

// Wrong PINs for one identifier from 1,000 addresses: at most 100 are checked, then the
// identifier is locked for everyone, right PIN included, through a restart, until the owner
// lifts it from the window; sessions already open carry on.
TEST_F(ApiConnexion, AnIdentifierIsLockedAfterItsBudgetUntilTheOwnerLiftsIt) {
  std::string jeton = ouvrir_session("patron");
  const std::string verrou =
      "Ce compte est verrouillé après trop de tentatives incorrectes. Demandez au Propriétaire de le débloquer "
      "sur l'appareil maître.";
  int verifies = 0;
  for (std::uint32_t i = 0; i < 1000; ++i) {
    // Each try comes from a new address, so no pair lock fires; only the identifier's budget stops
    // the checking.
    Reponse r = post("/api/wifi/login", identifiants("patron", std::string(64, 'c')), "", 0x0A000000u + i);
    if (r.statut == 401) {
      ++verifies;
      continue;
    }
    attendre_refus(r, 423, verrou);
  }
  // Exactly kEchecsAvantVerrou wrong PINs get 401, and every later try gets 423.
  EXPECT_EQ(verifies, kEchecsAvantVerrou);
  attendre_refus(post("/api/wifi/login", identifiants("patron")), 423, verrou);
  attendre_refus(get("/api/wifi/salt?identifiant=patron"), 423, verrou);
  // A session opened before the lock keeps working.
  EXPECT_EQ(get("/api/wifi/snapshot", jeton).statut, 200);
  // Another account is not touched.
  EXPECT_EQ(post("/api/wifi/login", identifiants("caisse bar")).statut, 200);

  // The window reads it in the status and at each pull.
  json attendu = {{{"identifiant", "patron"},
                   {"echecs", kEchecsAvantVerrou},
                   {"verrouille_le_ms", horloge()},
                   {"compte_existant", true}}};
  EXPECT_EQ(etat_serveur_wifi(runtime, json::object()).valeur()["identifiants_verrouilles"], attendu);
  EXPECT_EQ(tirer_mutations_wifi(runtime, json::object()).valeur()["identifiants_verrouilles"], attendu);

  // A restart keeps it.
  WifiState relu;
  appliquer_snapshot(relu, snapshot_exemple());
  // The snapshot is applied first, then the file, and the lock comes back from the saved state.
  charger_etat(relu, runtime.fichier_etat(), horloge());
  attendre_refus(appel(relu, options, "POST", "/api/wifi/login", identifiants("patron")), 423, verrou);

  EXPECT_EQ(lever_verrou_wifi(runtime, {{"identifiant", "caisse bar"}}).erreur().message,
            "Ce compte n'est pas verrouillé sur l'appareil maître.");
  // Lifting finds the identifier after trimming and lower-casing " Patron ".
  ASSERT_EQ(lever_verrou_wifi(runtime, {{"identifiant", " Patron "}}).valeur(), (json{{"ok", true}}));
  EXPECT_EQ(etat_serveur_wifi(runtime, json::object()).valeur()["identifiants_verrouilles"], json::array());
  // Once lifted, the pull leaves the key out entirely, while the status shows an empty list.
  EXPECT_FALSE(tirer_mutations_wifi(runtime, json::object()).valeur().contains("identifiants_verrouilles"));
  EXPECT_EQ(post("/api/wifi/login", identifiants("patron")).statut, 200);
  WifiState apres;
  charger_etat(apres, runtime.fichier_etat(), horloge());
  // The lifted state is saved, so a reload does not restore the lock.
  EXPECT_FALSE(apres.limites.connexions.verrouille("patron"));
}

// When the pairs' table is full, a new pair's guess is refused unchecked, salt too; a device
// with a live session never is, and pairs already remembered carry on.
TEST_F(ApiConnexion, FullTablesRefuseNewcomersButNeverALiveSession) {
  std::string jeton = ouvrir_session("caisse bar");
  // Each address adds kPairesParAdresseMax distinct fake identifiers, filling the pairs' table.
  for (std::uint32_t a = 0; a < kPairesMax / kPairesParAdresseMax; ++a)
    for (std::size_t n = 0; n < kPairesParAdresseMax; ++n)
      ASSERT_EQ(post("/api/wifi/login",
                     identifiants("faux" + std::to_string(a) + "-" + std::to_string(n), std::string(64, 'c')), "",
                     0x0A000000u + a)
                    .statut,
                401);
  const std::string plein = "Trop de tentatives de connexion sur le réseau. Réessayez dans quelques minutes.";
  // A new pair from kInvite is refused with 429 and a 600-second Retry-After, even with the right
  // PIN.
  Reponse r = post("/api/wifi/login", identifiants("caisse bar"), "", kInvite);
  attendre_refus(r, 429, plein);
  EXPECT_EQ(r.entetes, (std::vector<std::pair<std::string, std::string>>{{"Retry-After", "600"}}));
  attendre_refus(appel(etat, options, "GET", "/api/wifi/salt?identifiant=gerant", json::object(), "", kInvite), 429,
                 plein);
  // Remembered pairs are still checked.
  attendre_refus(post("/api/wifi/login", identifiants("faux0-0", std::string(64, 'c')), "", 0x0A000000u), 401,
                 "Code PIN incorrect.");
  // A signed-in device reads, writes and signs in again.
  EXPECT_EQ(get("/api/wifi/snapshot", jeton).statut, 200);
  EXPECT_EQ(get("/api/wifi/info", jeton).statut, 200);
  // With the live token, login and salt pass from kInvite although their pairs are new.
  EXPECT_EQ(appel(etat, options, "POST", "/api/wifi/login", identifiants("gerant"), jeton, kInvite).statut, 200);
  EXPECT_EQ(appel(etat, options, "GET", "/api/wifi/salt?identifiant=gerant", json::object(), jeton, kInvite).statut,
            200);
  // A day later the idle pairs are gone and the table takes newcomers again.
  horloge.avancer(kOubliPaireMs);
  // After kOubliPaireMs the idle pairs are forgotten, so this new pair is checked and accepted.
  EXPECT_EQ(post("/api/wifi/login", identifiants("caisse bar"), "", kInvite).statut, 200);
}

}  // namespace
}  // namespace velmor::test
