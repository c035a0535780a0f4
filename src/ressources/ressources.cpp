/*
 * Looks up a file of the built page in the generated table and inflates it on demand.
 * trouver_ressource binary-searches the table, which must stay sorted by path, then decompresses
 * the stored gzip bytes into a buffer sized from the recorded original length. chemins_ressources
 * only lists the table's paths in table order.
 */
#include "ressources.h"

#include <zlib.h>

#include <algorithm>

#include "table_ressources.h"

namespace velmor {

std::optional<Ressource> trouver_ressource(std::string_view chemin) {
  const auto table = detail::table_ressources();
  // The binary search is correct only because the generator sorts the entries by path with the
  // same byte-wise string comparison.
  const auto it = std::lower_bound(table.begin(), table.end(), chemin,
                                   [](const detail::EntreeRessource& e, std::string_view c) { return e.chemin < c; });
  if (it == table.end() || it->chemin != chemin) return std::nullopt;

  Ressource ressource;
  ressource.type_media = std::string(it->type_media);
  ressource.octets.resize(it->taille);
  z_stream flux{};
  // 15 + 16 means a 15-bit window with gzip header handling, so the stored gzip members decode as
  // they are.
  if (inflateInit2(&flux, 15 + 16) != Z_OK) return std::nullopt;
  flux.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(it->compresse));
  flux.avail_in = static_cast<uInt>(it->taille_compressee);
  flux.next_out = reinterpret_cast<Bytef*>(ressource.octets.data());
  flux.avail_out = static_cast<uInt>(ressource.octets.size());
  // A single Z_FINISH call is enough because the output buffer already has the exact decompressed
  // size. A shorter stream leaves total_out below taille and is rejected below.
  const int resultat = inflate(&flux, Z_FINISH);
  const std::size_t taille = flux.total_out;
  inflateEnd(&flux);
  // The table is produced by our own build; a mismatch is a build fault, not user input.
  if (resultat != Z_STREAM_END || taille != it->taille) return std::nullopt;
  return ressource;
}

std::vector<std::string_view> chemins_ressources() {
  std::vector<std::string_view> chemins;
  for (const auto& entree : detail::table_ressources()) chemins.push_back(entree.chemin);
  return chemins;
}

}  // namespace velmor
