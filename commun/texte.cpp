/*
 * Text helpers that work on UTF-8 bytes: case folding of two-byte characters, trimming of ASCII
 * white space, comparison whose time depends only on length, repair of invalid sequences, and
 * truncation by code point.
 */
#include "commun/texte.h"

namespace velmor {

namespace {

// Only ranges where capital and small letter sit at a fixed offset are handled. The offset is 0x20
// for ASCII, Latin-1, Greek and the main Cyrillic block, and 0x50 for U+0400–U+040F. In Latin
// Extended-A the capital is the even (or odd) member of a pair. U+00D7 and U+03A2 are excluded,
// and U+0178 maps to U+00FF. Example: U+00C9 becomes U+00E9.
char32_t minuscule(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  if (c < 0x80) return c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c == 0x178) return 0xFF;
  if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
    return (c % 2 == 0) ? c + 1 : c;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 1) ? c + 1 : c;
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

// Writes one, two or three bytes depending on the value.
void ajouter_utf8(std::string& sortie, char32_t c) {
  if (c < 0x80) {
    sortie += static_cast<char>(c);
  } else if (c < 0x800) {
    sortie += static_cast<char>(0xC0 | (c >> 6));
    sortie += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    sortie += static_cast<char>(0xE0 | (c >> 12));
    sortie += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    sortie += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string minuscules(std::string_view texte) {
  std::string sortie;
  sortie.reserve(texte.size());
  for (std::size_t i = 0; i < texte.size();) {
    auto o = static_cast<unsigned char>(texte[i]);
    // Only two-byte sequences can hold a capital we map; everything else is copied.
    if (o >= 0xC2 && o <= 0xDF && i + 1 < texte.size() && (static_cast<unsigned char>(texte[i + 1]) & 0xC0) == 0x80) {
      // "É" is C3 89, which decodes as (0x03 << 6) | 0x09 = 0xC9. It lowers to 0xE9 and is written
      // back as C3 A9.
      char32_t c = ((o & 0x1F) << 6) | (static_cast<unsigned char>(texte[i + 1]) & 0x3F);
      ajouter_utf8(sortie, minuscule(c));
      i += 2;
    } else {
      sortie += static_cast<char>(o < 0x80 ? minuscule(o) : o);
      ++i;
    }
  }
  return sortie;
}

std::string rogner(std::string_view texte) {
  // Space plus tab, line feed, vertical tab, form feed and carriage return.
  auto blanc = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  std::size_t debut = 0, fin = texte.size();
  while (debut < fin && blanc(texte[debut])) ++debut;
  while (fin > debut && blanc(texte[fin - 1])) --fin;
  return std::string(texte.substr(debut, fin - debut));
}

bool egal_temps_constant(std::string_view a, std::string_view b) {
  // A length mismatch returns immediately, so only the length can show in the timing.
  if (a.size() != b.size()) return false;
  // volatile keeps the OR over every byte from being turned into an early exit.
  volatile unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference = difference | static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

std::string utf8_repare(std::string_view o) {
  std::string sortie;
  sortie.reserve(o.size());
  for (std::size_t i = 0; i < o.size();) {
    auto c = static_cast<unsigned char>(o[i]);
    // 0 marks a byte that cannot start a sequence: 80–C1 and F5–FF.
    std::size_t attendu = c < 0x80                   ? 1
                          : (c >= 0xC2 && c <= 0xDF) ? 2
                          : (c >= 0xE0 && c <= 0xEF) ? 3
                          : (c >= 0xF0 && c <= 0xF4) ? 4
                                                     : 0;
    // Count the valid continuation bytes; the second byte has narrower ranges after
    // some lead bytes (no overlongs, no surrogates, nothing above U+10FFFF).
    std::size_t valides = 1;
    while (attendu > 1 && valides < attendu && i + valides < o.size()) {
      auto s = static_cast<unsigned char>(o[i + valides]);
      unsigned char bas = 0x80, haut = 0xBF;
      if (valides == 1) {
        if (c == 0xE0) bas = 0xA0;
        if (c == 0xED) haut = 0x9F;
        if (c == 0xF0) bas = 0x90;
        if (c == 0xF4) haut = 0x8F;
      }
      if (s < bas || s > haut) break;
      ++valides;
    }
    // E0 80 stops at the second byte, because 80 is below A0. That gives one U+FFFD and an advance
    // of 1, and the lone 80 then gives a second one. A truncated E2 82 at the end advances by 2
    // and gives a single U+FFFD.
    if (attendu != 0 && valides == attendu) {
      sortie.append(o.substr(i, attendu));
    } else {
      // One replacement per maximal broken subpart.
      sortie += "\xEF\xBF\xBD";
    }
    i += valides;
  }
  return sortie;
}

// Each step passes one lead byte and the continuation bytes that follow it. "été" with n = 2 keeps
// "ét", which is 3 bytes; n = 0 gives empty text.
std::string premiers_caracteres(std::string_view texte, std::size_t n) {
  std::size_t i = 0, compte = 0;
  while (i < texte.size() && compte < n) {
    ++i;
    while (i < texte.size() && (static_cast<unsigned char>(texte[i]) & 0xC0) == 0x80) ++i;
    ++compte;
  }
  return std::string(texte.substr(0, i));
}

}  // namespace velmor
