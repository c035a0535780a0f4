#pragma once

#include <string>
#include <string_view>

#include "commun/resultat.h"

namespace velmor {

// Standard-alphabet Base64, lenient where documents need it: spaces, tabs, line feeds,
// form feeds and carriage returns are skipped, decoding stops at the first '=', padding
// is not checked and incomplete trailing bits are dropped. Any other character
// (including the URL-safe '-' and '_') fails with "Caractère base64 invalide".
Resultat<std::string> decoder_base64(std::string_view texte);

}  // namespace velmor
