#pragma once

#include <string>
#include <string_view>

namespace velmor {

// Cleans one folder or file name so it can never leave its parent folder:
// characters other than ASCII letters, digits, space, '_', '-' and '.' become '_'
// (one '_' per UTF-8 character), surrounding spaces and dots are removed, and an
// empty result or one still holding ".." gives `defaut`.
std::string nettoyer_segment(std::string_view texte, std::string_view defaut);

// Same, with "VELMOR" as the fallback.
std::string nettoyer_segment(std::string_view texte);

}  // namespace velmor
