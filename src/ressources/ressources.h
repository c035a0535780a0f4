#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commun/type_media.h"

namespace velmor {

// One file of the built page, decompressed.
struct Ressource {
  std::string octets;
  std::string type_media;
};

// Looks a file up by its path from the page root, without a leading "/"
// ("index.html", "assets/index-abc.js"). Absent: std::nullopt.
std::optional<Ressource> trouver_ressource(std::string_view chemin);

// Every path of the table, sorted.
std::vector<std::string_view> chemins_ressources();

}  // namespace velmor
