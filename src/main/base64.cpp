/*
 * Decodes by shifting each character's 6-bit value into an accumulator and emitting one byte
 * whenever eight or more bits are pending.
 */
#include "base64.h"

namespace velmor {

namespace {

int valeur_base64(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

Resultat<std::string> decoder_base64(std::string_view texte) {
  std::string octets;
  octets.reserve(texte.size() / 4 * 3 + 3);
  unsigned accumulateur = 0;
  int bits = 0;
  for (char c : texte) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r') continue;
    if (c == '=') break;
    const int v = valeur_base64(c);
    if (v < 0) return echec("Caractère base64 invalide");
    accumulateur = (accumulateur << 6) | static_cast<unsigned>(v);
    bits += 6;
    // Example: "QUI" gives 18 bits, so two bytes, 'A' and then 'B', come out, and the two leftover
    // bits are dropped.
    if (bits >= 8) {
      bits -= 8;
      octets.push_back(static_cast<char>((accumulateur >> bits) & 0xFF));
    }
  }
  return octets;
}

}  // namespace velmor
