#pragma once
// gzip (RFC 1952). The page embedded at build time uses the best compression (the files sent to
// phones that accept it are the same bytes); answers made on the fly use a faster level.

#include <string>
#include <string_view>

#include "commun/resultat.h"

namespace velmor {

inline constexpr int kCompressionMax = 9;
inline constexpr int kCompressionRapide = 6;

Resultat<std::string> compresser_gzip(std::string_view octets, int niveau = kCompressionMax);

}  // namespace velmor
