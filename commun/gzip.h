#pragma once
// gzip (RFC 1952) at the best compression: the page embedded at build time and the files
// sent to phones that accept it are the same bytes.

#include <string>
#include <string_view>

#include "commun/resultat.h"

namespace velmor {

Resultat<std::string> compresser_gzip(std::string_view octets);

}  // namespace velmor
