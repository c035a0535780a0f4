#pragma once

// Layout of the generated table; only ressources.cpp and the generated source use it.
#include <cstddef>
#include <span>
#include <string_view>

namespace velmor::detail {

struct EntreeRessource {
  std::string_view chemin;
  std::string_view type_media;
  const char* compresse;
  std::size_t taille_compressee;
  std::size_t taille;
};

// Sorted by path.
std::span<const EntreeRessource> table_ressources();

}  // namespace velmor::detail
