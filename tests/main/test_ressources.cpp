/*
 * Checks the page files embedded by the build against the dist folder named by
 * VELMOR_DIST_DIR_TEST. trouver_ressource looks up a relative path and returns its bytes and media
 * type, chemins_ressources lists every embedded path, and type_media picks a type from the file's
 * ending. The tests compare the embedded set with a walk of dist, reject any path that is not an
 * exact key, and check the type table case by case.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "environnement.h"
#include "ressources/ressources.h"

namespace {

namespace fs = std::filesystem;

// Every file of the page the build embedded comes back byte for byte with its type.
TEST(Ressources, ChaqueFichierDeDistIdentique) {
  const fs::path dist = VELMOR_DIST_DIR_TEST;
  std::set<std::string> attendus;
  // When dist is absent the expected set stays empty, so the embedded list must then be empty too.
  if (fs::is_directory(dist)) {
    for (const auto& entree : fs::recursive_directory_iterator(dist)) {
      if (!entree.is_regular_file()) continue;
      // Keys are relative and use forward slashes, for example assets/index.css, whatever the
      // platform's separator.
      const std::string chemin = fs::relative(entree.path(), dist).generic_string();
      attendus.insert(chemin);
      const auto ressource = velmor::trouver_ressource(chemin);
      ASSERT_TRUE(ressource) << chemin;
      EXPECT_TRUE(ressource->octets == velmor::test::lire_fichier(entree.path())) << chemin;
      EXPECT_EQ(ressource->type_media, velmor::type_media(chemin)) << chemin;
    }
  }
  const auto chemins = velmor::chemins_ressources();
  EXPECT_EQ(std::set<std::string>(chemins.begin(), chemins.end()), attendus);
  if (attendus.count("index.html")) {
    EXPECT_EQ(velmor::trouver_ressource("index.html")->type_media, "text/html; charset=utf-8");
  }
}

TEST(Ressources, CheminsAbsents) {
  // Lookup is exact: no leading slash, no .., and no case folding, so INDEX.HTML misses even when
  // index.html is embedded.
  for (const char* chemin : {"", "/index.html", "absent.js", "../index.html", "INDEX.HTML"}) {
    EXPECT_FALSE(velmor::trouver_ressource(chemin)) << chemin;
  }
}

TEST(Ressources, TypeMediaParTerminaison) {
  // The ending is matched without regard to case (A/B.HTML, a.PNG) but needs a dot before it, so
  // .htm and a bare js fall back to application/octet-stream.
  const std::pair<const char*, const char*> cas[] = {
      {"index.html", "text/html; charset=utf-8"},
      {"A/B.HTML", "text/html; charset=utf-8"},
      {"a.htm", "application/octet-stream"},
      {"js", "application/octet-stream"},
      {"assets/index-Ab12.js", "application/javascript; charset=utf-8"},
      {"x.mjs", "application/javascript; charset=utf-8"},
      {"assets/index.css", "text/css; charset=utf-8"},
      {"icones/accueil.svg", "image/svg+xml"},
      {"medias/logos/a.PNG", "image/png"},
      {"a.jpg", "image/jpeg"},
      {"a.jpeg", "image/jpeg"},
      {"manifest.json", "application/json; charset=utf-8"},
      {"police.woff2", "font/woff2"},
      {"favicon.ico", "image/x-icon"},
      {"police.ttf", "application/octet-stream"},
      {"LICENSE", "application/octet-stream"},
  };
  for (const auto& [chemin, type] : cas) EXPECT_EQ(velmor::type_media(chemin), type) << chemin;
}

}  // namespace
