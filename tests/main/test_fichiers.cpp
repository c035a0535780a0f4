/*
 * Tests saving a page-made document and opening external links through a launcher that records its
 * targets instead of starting anything. On Linux the Enregistrement fixture points HOME and TMPDIR
 * at a scratch folder and clears the XDG variables, so each save lands in a known Documents
 * folder. The cases cover how that folder is chosen, how names are cleaned and replaced, and which
 * file types and Windows-reserved names are refused. They also cover how file system failures are
 * reported and that a failed launch after saving is ignored. Link tests accept only one exact
 * wa.me form.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "commandes.h"
#include "commun/chemins.h"
#include "environnement.h"
#include "fichiers.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using velmor::test::DossierTemporaire;
using velmor::test::Environnement;
using velmor::test::lire_fichier;

// Records what would have been opened instead of starting a program.
struct LanceurEnregistreur {
  // Every target handed to the launcher, in call order, including those whose launch was made to
  // fail.
  std::vector<std::string> cibles;
  // When set, each launch fails with this text after the target has been recorded.
  std::optional<std::string> erreur;
  velmor::Lanceur lanceur() {
    return [this](const std::string& cible) -> velmor::Resultat<> {
      cibles.push_back(cible);
      if (erreur) return velmor::echec(*erreur);
      return {};
    };
  }
};

// Builds the four arguments enregistrer_fichier_local requires. ouvrir defaults to false, and the
// folder-choice test then expects no launcher call.
json arguments(const std::string& dossier, const std::string& nom, const std::string& base64, bool ouvrir = false) {
  return {{"dossierApp", dossier}, {"nomFichier", nom}, {"contenuBase64", base64}, {"ouvrirApres", ouvrir}};
}

// Turns a result into its error message, or "(aucun refus)" on success, so one EXPECT_EQ checks
// both outcomes.
std::string refus(const velmor::Resultat<json>& resultat) {
  return resultat ? "(aucun refus)" : resultat.erreur().message;
}

// Linux: the documents folder of a scratch HOME. Windows asks the known-folder API (under
// Wine, a link to the test's scratch HOME).
class Enregistrement : public ::testing::Test {
 protected:
  // Unsetting XDG_CONFIG_HOME and XDG_DATA_HOME keeps the machine's own settings from redirecting
  // the Documents folder during the tests.
  void SetUp() override {
#ifndef _WIN32
    env.definir("HOME", (tmp.chemin() / "maison").string());
    env.definir("XDG_CONFIG_HOME", std::nullopt);
    env.definir("XDG_DATA_HOME", std::nullopt);
    env.definir("TMPDIR", (tmp.chemin() / "tmp").string());
#endif
  }
  // Where saves are expected: on Linux, the Documents folder of the scratch HOME; elsewhere,
  // whatever dossier_documents returns.
  fs::path documents() const {
#ifdef _WIN32
    return velmor::dossier_documents();
#else
    return tmp.chemin() / "maison" / "Documents";
#endif
  }
  DossierTemporaire tmp;
  Environnement env;
  LanceurEnregistreur lanceur;
};

#ifndef _WIN32
// A user-dirs.dirs entry written with $HOME is expanded, an absolute entry is taken as it is, and
// an entry naming just $HOME/ is ignored in favour of Documents. With no absolute HOME, the data
// folder is used directly; when that is also missing or relative, TMPDIR is used.
TEST_F(Enregistrement, DossierDeBaseSelonLEnvironnement) {
  const fs::path t = tmp.chemin();
  fs::create_directories(t / "config");
  velmor::test::ecrire_fichier(t / "config" / "user-dirs.dirs",
                               "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Mes documents\"\n");
  fs::create_directories(t / "config-abs");
  velmor::test::ecrire_fichier(t / "config-abs" / "user-dirs.dirs",
                               "XDG_DOCUMENTS_DIR=\"" + (t / "ailleurs").string() + "\"\n");
  fs::create_directories(t / "config-off");
  velmor::test::ecrire_fichier(t / "config-off" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n");

  struct Cas {
    std::optional<std::string> home, config, donnees;
    fs::path attendu;
  };
  const std::string maison = (t / "maison").string();
  const Cas cas[] = {
      {maison, std::nullopt, std::nullopt, t / "maison" / "Documents"},
      {maison, (t / "config").string(), std::nullopt, t / "maison" / "Mes documents"},
      {maison, (t / "config-abs").string(), std::nullopt, t / "ailleurs"},
      {maison, (t / "config-off").string(), std::nullopt, t / "maison" / "Documents"},
      // No home: the local data folder, without a Documents level.
      {std::nullopt, std::nullopt, (t / "donnees").string(), t / "donnees"},
      {"relatif", std::nullopt, (t / "donnees").string(), t / "donnees"},
      {std::nullopt, std::nullopt, std::nullopt, t / "tmp"},
      {std::nullopt, std::nullopt, "relatif", t / "tmp"},
  };
  for (const auto& c : cas) {
    env.definir("HOME", c.home);
    env.definir("XDG_CONFIG_HOME", c.config);
    env.definir("XDG_DATA_HOME", c.donnees);
    // "b2s=" is expected to decode to "ok" in the file at the expected path. A relative HOME is
    // handled like no HOME at all.
    const auto chemin =
        velmor::enregistrer_fichier_local(arguments("VELMOR Kadro Pro", "a.csv", "b2s="), lanceur.lanceur()).valeur();
    const fs::path attendu = c.attendu / "VELMOR Kadro Pro" / "a.csv";
    EXPECT_EQ(chemin.get<std::string>(), attendu.string());
    EXPECT_EQ(lire_fichier(attendu), "ok");
  }
  EXPECT_TRUE(lanceur.cibles.empty());
}
#endif

#ifndef _WIN32
// An empty XDG_DATA_HOME is treated like an unset one, falling back to $HOME/.local/share. With no
// HOME, the result is an empty path.
TEST(CheminsLinux, DonneesLocales) {
  Environnement env;
  env.definir("HOME", "/maison");
  env.definir("XDG_DATA_HOME", "/donnees");
  EXPECT_EQ(velmor::dossier_donnees_locales(), fs::path("/donnees"));
  env.definir("XDG_DATA_HOME", "");
  EXPECT_EQ(velmor::dossier_donnees_locales(), fs::path("/maison/.local/share"));
  env.definir("XDG_DATA_HOME", std::nullopt);
  EXPECT_EQ(velmor::dossier_donnees_locales(), fs::path("/maison/.local/share"));
  env.definir("HOME", std::nullopt);
  EXPECT_TRUE(velmor::dossier_donnees_locales().empty());
}
#endif

// An empty or ".." folder falls back to VELMOR, and an unusable file name falls back to
// document-velmor.pdf, matching the segment cleaner's cases. Paths are compared as UTF-8 text
// through texte_utf8.
TEST_F(Enregistrement, NomsNettoyesEtRemplacement) {
  const fs::path documents = this->documents();
  auto chemin =
      velmor::enregistrer_fichier_local(arguments("", "Récapitulatif été (2024).pdf", "AAEC"), lanceur.lanceur()).valeur();
  EXPECT_EQ(chemin, velmor::texte_utf8(documents / "VELMOR" / "R_capitulatif _t_ _2024_.pdf"));
  EXPECT_EQ(lire_fichier(chemin.get<std::string>()), std::string("\x00\x01\x02", 3));

  chemin = velmor::enregistrer_fichier_local(arguments("..", "a..b", "QQ=="), lanceur.lanceur()).valeur();
  EXPECT_EQ(chemin, velmor::texte_utf8(documents / "VELMOR" / "document-velmor.pdf"));
  // Same name again: replaced without asking, shorter content leaves nothing behind.
  chemin = velmor::enregistrer_fichier_local(arguments("..", "...", "Qg"), lanceur.lanceur()).valeur();
  EXPECT_EQ(chemin, velmor::texte_utf8(documents / "VELMOR" / "document-velmor.pdf"));
  EXPECT_EQ(lire_fichier(chemin.get<std::string>()), "B");
}

// The decode failure is reported before any folder is made: the Neuf folder must not exist
// afterwards.
TEST_F(Enregistrement, Base64InvalideNeCreeRien) {
  EXPECT_EQ(refus(velmor::enregistrer_fichier_local(arguments("Neuf", "x.pdf", "QQ-_"), lanceur.lanceur())),
            "Caractère base64 invalide");
  EXPECT_FALSE(fs::exists(documents() / "Neuf"));
}

// Replaces the documents folder by a file: only in the scratch HOME.
#ifndef _WIN32
TEST_F(Enregistrement, EchecsDuSystemeDeFichiers) {
  // A file where the documents folder should be: the folder cannot be made.
  fs::create_directories(tmp.chemin() / "maison");
  velmor::test::ecrire_fichier(tmp.chemin() / "maison" / "Documents", "");
  const std::string dossier =
      refus(velmor::enregistrer_fichier_local(arguments("D", "x.pdf", "QQ=="), lanceur.lanceur()));
  // rfind at position 0 tests that the message starts with the prefix. The size check makes sure
  // some detail follows that prefix.
  EXPECT_EQ(dossier.rfind("Création dossier impossible : ", 0), 0u) << dossier;
  EXPECT_GT(dossier.size(), std::string("Création dossier impossible : ").size());

  // A folder where the file should be: the file cannot be written.
  fs::remove(tmp.chemin() / "maison" / "Documents");
  fs::create_directories(tmp.chemin() / "maison" / "Documents" / "D" / "x.pdf");
  const std::string fichier =
      refus(velmor::enregistrer_fichier_local(arguments("D", "x.pdf", "QQ=="), lanceur.lanceur()));
  EXPECT_EQ(fichier.rfind("Écriture fichier impossible : ", 0), 0u) << fichier;
  EXPECT_GT(fichier.size(), std::string("Écriture fichier impossible : ").size());
}
#endif

// Only the documents the page makes are written, and so opened: never a program, a shortcut,
// a script, nor a name Windows takes for a device.
TEST_F(Enregistrement, SeulsLesDocumentsDeLaPageSontEcrits) {
  const std::string type = "Type de fichier refusé : seuls les documents PDF, CSV et JSON peuvent être enregistrés.";
  const std::string reserve = "Nom de fichier réservé par Windows : choisissez un autre nom.";
  struct Cas {
    std::string dossier, nom, refus;
  };
  // Only names ending in .pdf, .csv or .json, in any letter case, are written. A device name such
  // as CON, NUL, AUX, COM1 or LPT1, as the part before the first dot and even with trailing
  // spaces, is refused in the file name or the folder name. Longer look-alikes such as CONSOLE,
  // COM10 or NULL pass.
  const Cas refuses[] = {
      {"Refus", "releve.bat", type},
      {"Refus", "facture.pdf.bat", type},
      {"Refus", "NUL.pdf", reserve},
      {"Refus", "rapport.exe", type},
      {"Refus", "script.ps1", type},
      {"Refus", "raccourci.lnk", type},
      {"Refus", "Microsoft.PowerShell_profile.ps1", type},
      {"Refus", "facture.bat.", type},
      {"Refus", "facture.bat  ", type},
      {"Refus", "x.pdf::$DATA", type},
      {"Refus", "x.PDF.exe", type},
      {"Refus", "sans extension", type},
      {"Refus", "csv", type},
      {"Refus", "COM1", reserve},
      {"Refus", "com9.csv", reserve},
      {"Refus", "Con .pdf", reserve},
      {"Refus", "lpt1.tar.json", reserve},
      {"Refus", "aux", reserve},
      {"NUL", "x.pdf", reserve},
      {"com3.", "x.pdf", reserve},
  };
  // ouvrir is true here, yet every refusal must leave the launcher untouched and create no folder.
  for (const Cas& c : refuses) {
    SCOPED_TRACE(c.dossier + "/" + c.nom);
    EXPECT_EQ(refus(velmor::enregistrer_fichier_local(arguments(c.dossier, c.nom, "QQ==", true), lanceur.lanceur())),
              c.refus);
  }
  EXPECT_TRUE(lanceur.cibles.empty());
  // Its own folder: under Wine the tests share the Documents folder, and others write into "D".
  EXPECT_FALSE(fs::exists(documents() / "Refus"));

  // Each accepted name is written and, with ouvrir true, handed to the launcher, so eight names
  // make eight targets.
  for (const char* nom : {"facture.PDF", "kpr-sauvegarde-1.velmor.json", "carte-01-02-2024.csv", "CONSOLE.pdf",
                          "COM10.pdf", "NULL.json", "LPT.csv", "rapport.exe.pdf"}) {
    const auto chemin = velmor::enregistrer_fichier_local(arguments("D", nom, "QQ==", true), lanceur.lanceur());
    ASSERT_TRUE(chemin) << nom << " : " << chemin.erreur().message;
    EXPECT_EQ(lire_fichier(chemin->get<std::string>()), "A") << nom;
  }
  EXPECT_EQ(lanceur.cibles.size(), 8u);
}

// A launch failure after writing is not reported. The save still returns its path, which was the
// single launcher target, and the file holds its content.
TEST_F(Enregistrement, OuvrirApresEtEchecIgnore) {
  lanceur.erreur = "No such file or directory";
  const auto chemin = velmor::enregistrer_fichier_local(arguments("D", "x.pdf", "QQ==", true), lanceur.lanceur()).valeur();
  ASSERT_EQ(lanceur.cibles.size(), 1u);
  EXPECT_EQ(lanceur.cibles[0], chemin.get<std::string>());
  EXPECT_EQ(lire_fichier(chemin.get<std::string>()), "A");
}

TEST(OuvrirUrlExterne, SeulLeLienWhatsAppDeLaPage) {
  struct Cas {
    std::string url;
    bool accepte;
  };
  const Cas cas[] = {
      {"https://wa.me/22507000000?text=Bonjour%20%26%20merci", true},
      {"https://wa.me/?text=*Maquis*%0A-%20Total%20%3A%201%20000%20F%20(CFA)!~'.", true},
      {"https://wa.me/22507000000", true},
      {"https://wa.me/", true},
      {"https://wa.me/123456789012345?text=", true},
      {"https://wa.me/1234567890123456", false},  // more digits than a number has
      {"https://wa.me/225?text=a b", false},
      {"https://wa.me/225?text=a&x=1", false},
      {"https://wa.me/225?text=%zz", false},
      {"https://wa.me/225?text=%4", false},
      {"https://wa.me/225?text=%", false},
      {"https://wa.me/225?x=1", false},
      {"https://wa.me/225#x", false},
      {"https://wa.me/225/../../x", false},
      {"https://wa.me/%2e%2e/x", false},
      {"https://wa.me/225?text=\"&calc", false},
      {"https://wa.me/225?text=caf\xC3\xA9", false},
      {"https://wa.me/?text=" + std::string(velmor::kLienWhatsAppMax, 'a'), false},
      {"HTTPS://WA.ME/22507000000", false},
      {"https://WA.me/22507000000", false},
      {"https://wa.me", false},
      {"https://wa.me.example.com/x", false},
      {"http://wa.me/22507000000", false},
      {" https://wa.me/22507000000", false},
      {"file:///etc/passwd", false},
      {"", false},
  };
  for (const auto& c : cas) {
    LanceurEnregistreur lanceur;
    const std::string texte = refus(velmor::ouvrir_url_externe({{"url", c.url}}, lanceur.lanceur()));
    if (c.accepte) {
      EXPECT_EQ(texte, "(aucun refus)") << c.url;
      EXPECT_EQ(lanceur.cibles, std::vector<std::string>{c.url});
    } else {
      EXPECT_EQ(texte,
                "Adresse refusée : seuls les liens WhatsApp commençant par « https://wa.me/ » peuvent être ouverts")
          << c.url;
      EXPECT_TRUE(lanceur.cibles.empty()) << c.url;
    }
  }
  // On success, the command's value is JSON null.
  EXPECT_EQ(velmor::ouvrir_url_externe({{"url", "https://wa.me/1"}}, [](const std::string&) { return velmor::Resultat<>(); })
                .valeur(),
            json(nullptr));
}

// A launch failure is reported as the launcher's own text after a fixed prefix.
TEST(OuvrirUrlExterne, EchecDuLancement) {
  LanceurEnregistreur lanceur;
  lanceur.erreur = "No such file or directory";
  EXPECT_EQ(refus(velmor::ouvrir_url_externe({{"url", "https://wa.me/1"}}, lanceur.lanceur())),
            "Ouverture externe impossible : No such file or directory");
}

}  // namespace
