/*
 * A gtest fixture that builds a runtime whose site files come from the in-memory map fichiers,
 * with a dist folder on disk as the fallback folder and a secret.txt written outside it. Requests
 * go straight to repondre through demander. degonfler inflates gzip bodies so tests can check
 * them.
 */
#pragma once
// A runtime whose site comes from an in-memory table, with a development folder beside it,
// asked through the router as a device would: shared by the routing and static-file tests.

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <zlib.h>

#include "outils_test.h"
#include "server/routage.h"

namespace velmor::test {

// The bytes a gzip stream stands for.
inline std::string degonfler(const std::string& gz) {
  z_stream z{};
  // 15 + 16 asks zlib for a 32 KiB window with gzip decoding. The output buffer is a fixed 16 MiB,
  // so a longer stream fails the Z_STREAM_END check.
  inflateInit2(&z, 15 + 16);
  std::string sortie(16 << 20, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
  z.avail_in = static_cast<uInt>(gz.size());
  z.next_out = reinterpret_cast<Bytef*>(sortie.data());
  z.avail_out = static_cast<uInt>(sortie.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  sortie.resize(z.total_out);
  inflateEnd(&z);
  return sortie;
}

class SiteTest : public testing::Test {
 protected:
  DossierTemporaire dossier;
  Horloge horloge;
  std::map<std::string, FichierServi> fichiers = {
      {"index.html", {"<html><head><title>K</title></head><body>\xff</body></html>", "text/html"}},
      {"favicon.svg", {"<svg/>", "image/svg+xml"}},
      {"assets/app-1.js", {"console.log(1)", "text/javascript"}},
  };
  std::unique_ptr<WifiRuntime> runtime;

  void SetUp() override {
    OptionsWifi options = options_test(horloge, dossier.chemin());
    // Captures this, so the lookup reads the map as it is when a request arrives, not as it was
    // during SetUp.
    options.ressources = [this](std::string_view chemin) -> std::optional<FichierServi> {
      auto it = fichiers.find(std::string(chemin));
      if (it == fichiers.end()) return std::nullopt;
      return it->second;
    };
    options.dossier_secours = dossier.chemin() / "dist";
    std::filesystem::create_directories(dossier.chemin() / "dist" / "medias");
    std::ofstream(dossier.chemin() / "dist" / "medias" / "Logo.PNG") << "png";
    // Written beside dist, not inside the fallback folder.
    std::ofstream(dossier.chemin() / "secret.txt") << "secret";
    runtime = std::make_unique<WifiRuntime>(std::move(options));
  }
  ReponseHttp demander(std::string methode, std::string chemin) {
    Requete r;
    r.methode = std::move(methode);
    r.chemin = std::move(chemin);
    return repondre(r, *runtime);
  }
};

}  // namespace velmor::test
