/*
 * Maps a path's extension to a media type by case-insensitive suffix. Unknown or too-short names
 * get application/octet-stream.
 */
#include "commun/type_media.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace velmor {

std::string type_media(std::string_view chemin) {
  std::string bas(chemin);
  // Only ASCII is lowered, which is enough for extensions, so ".PNG" matches ".png".
  std::transform(bas.begin(), bas.end(), bas.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  const auto finit_par = [&bas](std::string_view fin) {
    return bas.size() >= fin.size() && bas.compare(bas.size() - fin.size(), fin.size(), fin) == 0;
  };
  if (bas.size() >= 5 && finit_par(".html")) return "text/html; charset=utf-8";
  // Nothing shorter than three characters can end with ".js", the shortest extension listed.
  if (bas.size() < 3) return "application/octet-stream";
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> types{{
      {".js", "application/javascript; charset=utf-8"},
      {".mjs", "application/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".json", "application/json; charset=utf-8"},
      {".woff2", "font/woff2"},
      {".ico", "image/x-icon"},
  }};
  // Matching is on the full suffix, so "app.min.js" is JavaScript while "app.js.map" falls through
  // to octet-stream.
  for (const auto& [fin, type] : types) {
    if (finit_par(fin)) return std::string(type);
  }
  return "application/octet-stream";
}

}  // namespace velmor
