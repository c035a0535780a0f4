/*
 * Exercises the command table and the message bridge. Arguments are checked against each command's
 * declared types before its code runs, and results and failures come back in set forms. The host
 * tables register their commands with working checks, and traiter_message_pont accepts only the
 * app's own page address and answers with escaped JSON.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "commandes.h"
#include "commandes_hote.h"
#include "pont.h"

#ifdef VELMOR_AVEC_SERVEUR
#include "server/wifi_runtime.h"
#endif

namespace {

using nlohmann::json;
using velmor::Argument;
using velmor::TableCommandes;
using velmor::TypeArgument;

// The two commands that do work bump executions, so the rejection tests can prove no command code
// ran. The other two fail, one by returning an error and one by throwing.
class CoucheCommandes : public ::testing::Test {
 protected:
  void SetUp() override {
    table.ajouter("essai",
                  {{"nom", TypeArgument::texte}, {"actif", TypeArgument::booleen}, {"port", TypeArgument::port}},
                  [this](const json& args) {
                    ++executions;
                    return json(args["nom"]);
                  });
    table.ajouter("sans_argument", {}, [this](const json&) {
      ++executions;
      return json{{"ok", true}, {"revision", 3}};
    });
    table.ajouter("refuse", {}, [](const json&) -> velmor::Resultat<json> {
      return velmor::echec("Refus en français : détail");
    });
    // A library that throws within a command: caught at the table.
    table.ajouter("defaut", {}, [](const json&) -> velmor::Resultat<json> { throw std::runtime_error("panne"); });
  }
  TableCommandes table;
  int executions = 0;
};

// Every case must fail with its exact message while executions stays zero. This shows that command
// names match case-sensitively and that types are checked before the handler runs.
TEST_F(CoucheCommandes, RejetsAvantToutCodeDeCommande) {
  const json bon = {{"nom", "a"}, {"actif", true}, {"port", 80}};
  struct Cas {
    std::string commande;
    json args;
    std::string attendu;
  };
  const auto sans = [&](const char* cle) {
    json a = bon;
    a.erase(cle);
    return a;
  };
  const auto avec = [&](const char* cle, json valeur) {
    json a = bon;
    a[cle] = std::move(valeur);
    return a;
  };
  // 80.0 is refused like 80.5: a port must be a JSON integer, not a float with a whole value, and
  // must lie between 0 and 65535.
  const std::string port = "Argument invalide pour essai : port doit être un entier de 0 à 65535";
  // A null argument value is treated like an empty object, so it reports the first missing
  // argument. Arrays and strings get the object error instead.
  const Cas cas[] = {
      {"inconnue", bon, "Commande inconnue : inconnue"},
      {"Essai", bon, "Commande inconnue : Essai"},
      {"essai", json::array({1}), "Arguments invalides pour essai : un objet est attendu"},
      {"essai", json("texte"), "Arguments invalides pour essai : un objet est attendu"},
      {"essai", json(), "Argument manquant pour essai : nom"},
      {"essai", sans("actif"), "Argument manquant pour essai : actif"},
      {"essai", sans("port"), "Argument manquant pour essai : port"},
      {"essai",
       [&] {
         // A key that differs only in letter case does not count as the argument.
         json a = sans("nom");
         a["Nom"] = "x";
         return a;
       }(),
       "Argument manquant pour essai : nom"},
      {"essai", avec("nom", 3), "Argument invalide pour essai : nom doit être un texte"},
      {"essai", avec("nom", nullptr), "Argument invalide pour essai : nom doit être un texte"},
      {"essai", avec("actif", "true"), "Argument invalide pour essai : actif doit être un booléen"},
      {"essai", avec("actif", 1), "Argument invalide pour essai : actif doit être un booléen"},
      {"essai", avec("port", 80.5), port},
      {"essai", avec("port", 80.0), port},
      {"essai", avec("port", -1), port},
      {"essai", avec("port", 65536), port},
      {"essai", avec("port", "8080"), port},
      {"essai", avec("port", json::array()), port},
  };
  for (const auto& c : cas) {
    const auto resultat = table.appeler(c.commande, c.args);
    ASSERT_FALSE(resultat.ok()) << c.args.dump();
    EXPECT_EQ(resultat.erreur().message, c.attendu) << c.args.dump();
  }
  EXPECT_EQ(executions, 0);
}

// Extra keys are passed through without complaint, and both port bounds, 0 and 65535, are
// accepted.
TEST_F(CoucheCommandes, AccepteEtTransmet) {
  for (const json& port : {json(0), json(65535), json(47820)}) {
    const auto resultat = table.appeler("essai", {{"nom", "é"}, {"actif", false}, {"port", port}, {"extra", 1}});
    ASSERT_TRUE(resultat.ok()) << resultat.erreur().message;
    EXPECT_EQ(resultat.valeur(), json("é"));
  }
  // Objects reach the page as their JSON text; missing arguments mean none.
  for (const json& args : {json(), json::object()}) {
    const auto resultat = table.appeler("sans_argument", args);
    ASSERT_TRUE(resultat.ok());
    EXPECT_EQ(resultat.valeur(), json(R"({"ok":true,"revision":3})"));
  }
  // Three essai calls plus two sans_argument calls make five.
  EXPECT_EQ(executions, 5);
  EXPECT_EQ(table.appeler("refuse", json()).erreur().message, "Refus en français : détail");
  // The exception's what() text becomes the error message, so a throwing handler yields an
  // ordinary failure.
  EXPECT_EQ(table.appeler("defaut", json()).erreur().message, "panne");
}

// The launcher given to ajouter_commandes_fichiers always succeeds. The calls check that the file
// commands exist and that their argument checks run first: a missing ouvrirApres is caught even
// when every other argument is present.
TEST(CommandesHote, TableComplete) {
  TableCommandes table;
  velmor::ajouter_commandes_fichiers(table, [](const std::string&) { return velmor::Resultat<>(); });
  EXPECT_TRUE(table.contient("enregistrer_fichier_local"));
  EXPECT_TRUE(table.contient("ouvrir_url_externe"));
  EXPECT_EQ(
      table.appeler("enregistrer_fichier_local", {{"dossierApp", "a"}, {"nomFichier", "b"}, {"contenuBase64", ""}})
          .erreur().message,
      "Argument manquant pour enregistrer_fichier_local : ouvrirApres");
  EXPECT_EQ(table.appeler("ouvrir_url_externe", {{"url", 1}}).erreur().message,
            "Argument invalide pour ouvrir_url_externe : url doit être un texte");
}

#ifdef VELMOR_AVEC_SERVEUR
// Bad ports must be rejected before anything starts: after each rejected call, runtime.actif is
// still false. 1.5, -1, 65536 and the string "47820" all fail.
TEST(CommandesHote, PortDuServeurVerifieAvantLeServeur) {
  velmor::WifiRuntime runtime;
  TableCommandes table;
  velmor::ajouter_commandes_wifi(table, runtime);
  for (const char* nom : {"demarrer_serveur_wifi", "arreter_serveur_wifi", "etat_serveur_wifi", "maj_snapshot_wifi",
                          "maj_changements_wifi", "tirer_mutations_wifi", "revoquer_session_wifi"}) {
    EXPECT_TRUE(table.contient(nom)) << nom;
  }
  for (const json& port : {json(1.5), json(-1), json(65536), json("47820")}) {
    const auto resultat = table.appeler("demarrer_serveur_wifi", {{"port", port}, {"snapshotJson", "{}"}});
    ASSERT_FALSE(resultat.ok());
    EXPECT_EQ(resultat.erreur().message,
              "Argument invalide pour demarrer_serveur_wifi : port doit être un entier de 0 à 65535");
    EXPECT_FALSE(runtime.actif.load());
  }
  EXPECT_EQ(table.appeler("revoquer_session_wifi", json::object()).erreur().message,
            "Argument manquant pour revoquer_session_wifi : token");
}
#endif

TEST(Pont, OrigineEtMessage) {
  TableCommandes table;
  table.ajouter("echo", {{"texte", TypeArgument::texte}}, [](const json& args) { return args["texte"]; });
  const std::string refus_origine = "Commande refusée : cette page n'est pas celle de l'application";
  const std::string invalide = "Message invalide pour l'application";
  const std::string message = R"({"commande":"echo","args":{"texte":"x"}})";
  struct Cas {
    std::string uri;
    std::string message;
    bool ok;
    std::string texte;
  };
  const Cas cas[] = {
      {"velmor://app/index.html", message, true, R"("x")"},
      {"velmor://app/", message, true, R"("x")"},
      {"", message, false, refus_origine},
      {"about:blank", message, false, refus_origine},
      {"data:text/html,velmor://app/", message, false, refus_origine},
      {"velmor://app.example/index.html", message, false, refus_origine},
      {"http://127.0.0.1:47820/", message, false, refus_origine},
      {"velmor://app/index.html", "pas du json", false, invalide},
      {"velmor://app/index.html", R"(["echo"])", false, invalide},
      {"velmor://app/index.html", R"({"commande":3})", false, invalide},
      {"velmor://app/index.html", R"({"commande":"inconnue"})", false, "Commande inconnue : inconnue"},
      {"velmor://app/index.html", R"({"commande":"echo","args":null})", false, "Argument manquant pour echo : texte"},
  };
  for (const auto& c : cas) {
    const auto reponse = velmor::traiter_message_pont(table, c.uri, c.message);
    EXPECT_EQ(reponse.ok, c.ok) << c.uri << " " << c.message;
    EXPECT_EQ(reponse.texte, c.texte) << c.uri << " " << c.message;
  }
}

// Each answer must parse back to the exact input and contain no raw newline or NUL. The inputs
// include quotes, backslashes, a script end tag, line and paragraph separators, an embedded zero
// and a Windows path.
TEST(Pont, ReponseJsonEchappee) {
  TableCommandes table;
  table.ajouter("echo", {{"texte", TypeArgument::texte}}, [](const json& args) { return args["texte"]; });
  for (const std::string& texte : {std::string("\"guillemets\" \\ </script>\n\u2028\u2029"), std::string("a\0b", 3),
                                   std::string("C:\\Users\\Aïcha\\Documents")}) {
    const auto reponse = velmor::traiter_message_pont(table, "velmor://app/index.html",
                                                      json{{"commande", "echo"}, {"args", {{"texte", texte}}}}.dump());
    ASSERT_TRUE(reponse.ok);
    // Comparing parsed values rather than text leaves the exact escaping free, as long as the
    // round trip loses nothing.
    EXPECT_EQ(json::parse(reponse.texte), json(texte));
    EXPECT_EQ(reponse.texte.find('\n'), std::string::npos);
    EXPECT_EQ(reponse.texte.find('\0'), std::string::npos);
  }
}

}  // namespace
