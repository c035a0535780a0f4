/*
 * Turns any text into one safe path segment. Allowed ASCII is kept, every other character becomes
 * one '_', surrounding spaces and then dots are removed, and an empty result or one containing
 * ".." falls back to the given default.
 */
#include "commun/nettoyer_segment.h"

namespace velmor {

namespace {

bool caractere_permis(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '_' ||
         c == '-' || c == '.';
}

// Length of the UTF-8 sequence starting at texte[i]; a malformed byte counts as one character.
std::size_t longueur_caractere(std::string_view texte, std::size_t i) {
  const auto c = static_cast<unsigned char>(texte[i]);
  std::size_t n = 1;
  // Lead bytes C2–DF, E0–EF and F0–F4 announce 2, 3 and 4 bytes. Any other byte of 0x80 or more is
  // taken alone.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
  }
  // A truncated or broken sequence advances by one byte only. Its remaining bytes are then met one
  // by one, and each gives its own '_'.
  if (i + n > texte.size()) return 1;
  for (std::size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(texte[i + k]) & 0xC0) != 0x80) return 1;
  }
  return n;
}

}  // namespace

std::string nettoyer_segment(std::string_view texte, std::string_view defaut) {
  std::string propre;
  propre.reserve(texte.size());
  for (std::size_t i = 0; i < texte.size();) {
    const auto c = static_cast<unsigned char>(texte[i]);
    if (c < 0x80) {
      propre.push_back(caractere_permis(c) ? static_cast<char>(c) : '_');
      ++i;
    } else {
      // A valid multibyte character gives a single '_', so "été" becomes "_t_".
      propre.push_back('_');
      i += longueur_caractere(texte, i);
    }
  }

  // After the replacement the only white space left is ' '.
  std::string_view reste = propre;
  while (!reste.empty() && reste.front() == ' ') reste.remove_prefix(1);
  while (!reste.empty() && reste.back() == ' ') reste.remove_suffix(1);
  while (!reste.empty() && reste.front() == '.') reste.remove_prefix(1);
  while (!reste.empty() && reste.back() == '.') reste.remove_suffix(1);

  // A ".." left in the middle, as in "a..b", gives the default rather than being rewritten.
  if (reste.empty() || reste.find("..") != std::string_view::npos) return std::string(defaut);
  return std::string(reste);
}

std::string nettoyer_segment(std::string_view texte) { return nettoyer_segment(texte, "VELMOR"); }

}  // namespace velmor
