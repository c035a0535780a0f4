#include "ressources.h"

#include <brotli/decode.h>

#include <algorithm>

#include "table_ressources.h"

namespace velmor {

std::optional<Ressource> trouver_ressource(std::string_view chemin) {
  const auto table = detail::table_ressources();
  const auto it = std::lower_bound(table.begin(), table.end(), chemin,
                                   [](const detail::EntreeRessource& e, std::string_view c) { return e.chemin < c; });
  if (it == table.end() || it->chemin != chemin) return std::nullopt;

  Ressource ressource;
  ressource.type_media = std::string(it->type_media);
  ressource.octets.resize(it->taille);
  std::size_t taille = it->taille;
  const auto resultat = BrotliDecoderDecompress(it->taille_compressee, reinterpret_cast<const uint8_t*>(it->compresse),
                                                &taille, reinterpret_cast<uint8_t*>(ressource.octets.data()));
  // The table is produced by our own build; a mismatch is a build fault, not user input.
  if (resultat != BROTLI_DECODER_RESULT_SUCCESS || taille != it->taille) return std::nullopt;
  return ressource;
}

std::vector<std::string_view> chemins_ressources() {
  std::vector<std::string_view> chemins;
  for (const auto& entree : detail::table_ressources()) chemins.push_back(entree.chemin);
  return chemins;
}

}  // namespace velmor
