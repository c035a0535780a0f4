#pragma once
// Text helpers for what devices and the page send: UTF-8 repair, case folding, trimming,
// constant-time comparison.

#include <cstddef>
#include <string>
#include <string_view>

namespace velmor {

// Lower case for identifiers: ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic
// capitals, which covers the names a team types.
std::string minuscules(std::string_view texte);
std::string rogner(std::string_view texte);

// Same length and same bytes, in time that depends only on the length.
bool egal_temps_constant(std::string_view a, std::string_view b);

// Invalid UTF-8 sequences become U+FFFD.
std::string utf8_repare(std::string_view octets);

// The first `n` characters (code points) of valid UTF-8 text.
std::string premiers_caracteres(std::string_view texte, std::size_t n);

}  // namespace velmor
