/*
 * Checks the platform helpers used at start-up. These are the single-instance lock per data
 * folder, creating a data folder that only its owner can use, and opening a target with the
 * desktop handler without a shell. They also cover reading the command-line options and the
 * default data folder. Each test works in its own DossierTemporaire and uses Environnement to set
 * variables such as PATH or XDG_DATA_HOME. The POSIX-only tests are left out on Windows.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <thread>

#include "environnement.h"
#include "options.h"
#include "plateforme.h"

namespace {

namespace fs = std::filesystem;
using velmor::test::DossierTemporaire;
using velmor::test::Environnement;

TEST(VerrouInstance, UnSeulDetenteurParDossier) {
  DossierTemporaire a, b;
  auto premier = velmor::VerrouInstance::prendre(a.chemin());
  // prendre returns a result whose value can itself be empty: the outer test is success, the inner
  // one says this call really holds the lock.
  ASSERT_TRUE(premier && *premier);
  // Held by another: nothing, and no failure.
  auto second = velmor::VerrouInstance::prendre(a.chemin());
  ASSERT_TRUE(second);
  EXPECT_FALSE(*second);
  // Each folder has its own lock, so b is taken while a is still held.
  EXPECT_TRUE(velmor::VerrouInstance::prendre(b.chemin()).valeur());
  // Resetting the held value releases the lock, after which a can be taken again.
  premier.valeur().reset();
  EXPECT_TRUE(velmor::VerrouInstance::prendre(a.chemin()).valeur());

  // A folder that does not exist is a failure with a message, unlike a busy lock, which is an
  // empty success.
  auto absent = velmor::VerrouInstance::prendre(a.chemin() / "absent");
  ASSERT_FALSE(absent);
  EXPECT_FALSE(absent.erreur().message.empty());
}

#ifndef _WIN32
// The data folder is the user's alone, whether it is new or was left open by an older version.
TEST(DossierPrive, CreeOuResserrePourLUtilisateurSeul) {
  DossierTemporaire t;
  const fs::path neuf = t.chemin() / "a" / "b" / "donnees";
  // The missing parents a and b are created along the way, and the last folder ends with
  // owner-only rights (0700).
  ASSERT_TRUE(velmor::creer_dossier_prive(neuf));
  EXPECT_EQ(fs::status(neuf).permissions(), fs::perms::owner_all);
  const fs::path ancien = t.chemin() / "ancien";
  fs::create_directories(ancien);
  // A folder left at 0755 must be tightened back to owner_all, not merely accepted because it
  // already exists.
  fs::permissions(ancien, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  ASSERT_TRUE(velmor::creer_dossier_prive(ancien));
  EXPECT_EQ(fs::status(ancien).permissions(), fs::perms::owner_all);
  velmor::test::ecrire_fichier(t.chemin() / "fichier", "");
  // A path under a regular file cannot be created, so the call reports failure.
  EXPECT_FALSE(velmor::creer_dossier_prive(t.chemin() / "fichier" / "x"));
}

// The real launcher with a stand-in xdg-open on PATH: the target arrives as one argument,
// untouched by any shell, and the handler inherits none of our descriptors.
TEST(OuvrirAvecGestionnaire, VecteurDArgumentsSansShell) {
  DossierTemporaire tmp;
  const fs::path script = tmp.chemin() / "xdg-open";
  const std::string sortie = (tmp.chemin() / "appel.txt").string();
  // The script writes the argument count, whether the test's descriptor is still open in it, and
  // its first argument to a .part file, then moves that file into place so the test never reads a
  // half-written trace.
  velmor::test::ecrire_fichier(script,
                               "#!/bin/sh\n"
                               "if [ -e /proc/self/fd/$VELMOR_FD_TEST ]; then fd=herite; else fd=ferme; fi\n"
                               "printf '%s|%s|%s' \"$#\" \"$fd\" \"$1\" > \"" +
                                   sortie +
                                   ".part\"\n"
                                   "/bin/mv \"" +
                                   sortie + ".part\" \"" + sortie + "\"\n");
  fs::permissions(script, fs::perms::owner_all);
  const int descripteur = ::open(script.c_str(), O_RDONLY);  // deliberately not close-on-exec
  // Descriptors 0 to 2 are the standard streams, so a newly opened file must be at least 3.
  ASSERT_GE(descripteur, 3);
  Environnement env;
  // PATH holds only the temporary folder, so the only xdg-open the launcher can find is the
  // script.
  env.definir("PATH", tmp.chemin().string());
  env.definir("VELMOR_FD_TEST", std::to_string(descripteur));

  // The target mixes spaces, &, ;, $() and backticks; any shell between the launcher and the
  // script would split it or run the embedded touch.
  const std::string cible = "https://wa.me/225?text=a b&c;$(touch pirate)`id`";
  EXPECT_TRUE(velmor::ouvrir_avec_gestionnaire(cible));
  // The handler runs detached; wait for its trace (bounded only to avoid hanging).
  for (int i = 0; i < 2000 && !fs::exists(sortie); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ::close(descripteur);
  // The expected trace is exactly one argument, the descriptor closed in the child, and the target
  // byte for byte.
  EXPECT_EQ(velmor::test::lire_fichier(sortie), "1|ferme|" + cible);
  EXPECT_FALSE(fs::exists(tmp.chemin() / "pirate"));
  // Both the temporary folder and the current directory are checked for the file that touch would
  // create.
  EXPECT_FALSE(fs::exists("pirate"));

  // PATH now names a folder that was never created, so there is no handler to run and the call
  // must fail with a message.
  env.definir("PATH", (tmp.chemin() / "vide").string());
  const auto ouvert = velmor::ouvrir_avec_gestionnaire("/un/fichier.pdf");
  ASSERT_FALSE(ouvert);
  EXPECT_FALSE(ouvert.erreur().message.empty());
}
#endif

TEST(Options, LigneDeCommande) {
  auto options = velmor::lire_options({});
  ASSERT_TRUE(options);
  EXPECT_FALSE(options->automation);
  EXPECT_TRUE(options->dossier_donnees.empty());

  // The = form keeps the value whole, spaces included.
  options = velmor::lire_options({"--automation", "--data-dir=/tmp/a b"});
  ASSERT_TRUE(options);
  EXPECT_TRUE(options->automation);
  EXPECT_EQ(options->dossier_donnees, fs::path("/tmp/a b"));

  options = velmor::lire_options({"--data-dir", "/tmp/c"});
  ASSERT_TRUE(options);
  EXPECT_EQ(options->dossier_donnees, fs::path("/tmp/c"));

  // An unknown flag, --data-dir with no value after it, and an empty value after = are each
  // refused with a message.
  for (const auto& mauvais : std::vector<std::vector<std::string>>{{"--inconnue"}, {"--data-dir"}, {"--data-dir="}}) {
    const auto refus = velmor::lire_options(mauvais);
    ASSERT_FALSE(refus) << mauvais[0];
    EXPECT_FALSE(refus.erreur().message.empty());
  }

#ifndef _WIN32
  Environnement env;
  env.definir("XDG_DATA_HOME", "/donnees");
  // When XDG_DATA_HOME is set, the default folder is the program's subfolder under it.
  EXPECT_EQ(velmor::dossier_donnees_par_defaut(), fs::path("/donnees/velmor-kadro-pro"));
#endif
}

}  // namespace
