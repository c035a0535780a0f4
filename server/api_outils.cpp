/*
 * Shared helpers for the device API handlers. lire_corps_json rejects overly nested bodies by a
 * text scan before parsing. horodatage_iso writes UTC timestamps in a fixed shape that
 * est_horodatage_iso checks, so such timestamps can be compared as text. parametre_requete
 * extracts and percent-decodes a query-string value.
 */
#include "server/api_outils.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "server/limites_api.h"

namespace velmor {

using nlohmann::json;

namespace {

// Counts the deepest bracket nesting outside strings. A backslash skips the next character inside
// a string, and unmatched closers at depth zero are ignored. For example, {"a":[1,{}]} gives 3,
// and "[[" inside a string gives 0.
std::size_t profondeur_json(std::string_view texte) {
  std::size_t profondeur = 0, maximum = 0;
  bool dans_texte = false;
  for (std::size_t i = 0; i < texte.size(); ++i) {
    char c = texte[i];
    if (dans_texte) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        dans_texte = false;
    } else if (c == '"') {
      dans_texte = true;
    } else if (c == '[' || c == '{') {
      maximum = std::max(maximum, ++profondeur);
    } else if ((c == ']' || c == '}') && profondeur > 0) {
      --profondeur;
    }
  }
  return maximum;
}

}  // namespace

json lire_corps_json(std::string_view corps) {
  // Copying, comparing and writing JSON recurse: a body nested deeper than any record
  // could be would exhaust a connection thread's stack.
  if (profondeur_json(corps) > kProfondeurJsonMax) return json::object();
  // With exceptions off, a parse error yields a discarded value, which is not an object and so
  // becomes {} below.
  json valeur = json::parse(corps.begin(), corps.end(), nullptr, false);
  return valeur.is_object() ? valeur : json::object();
}

bool est_horodatage_iso(std::string_view t) {
  // "2026-11-14T22:13:20.000Z": compared as text with the times the server writes.
  static constexpr std::string_view kModele = "0000-00-00T00:00:00.000Z";
  if (t.size() != kModele.size()) return false;
  for (std::size_t i = 0; i < t.size(); ++i)
    if (kModele[i] == '0' ? (t[i] < '0' || t[i] > '9') : t[i] != kModele[i]) return false;
  return true;
}

std::string horodatage_iso(std::int64_t ms) {
  using namespace std::chrono;
  // Negative times are clamped, giving 1970-01-01T00:00:00.000Z.
  if (ms < 0) ms = 0;
  sys_time<milliseconds> instant{milliseconds(ms)};
  sys_days jour = floor<days>(instant);
  year_month_day date(jour);
  // The remainder after the day is split into hours, minutes, seconds and milliseconds. For
  // example, 1500 ms gives 1970-01-01T00:00:01.500Z.
  hh_mm_ss heure(instant - jour);
  char tampon[64];
  std::snprintf(tampon, sizeof tampon, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(heure.hours().count()), static_cast<int>(heure.minutes().count()),
                static_cast<int>(heure.seconds().count()), static_cast<int>(heure.subseconds().count()));
  return tampon;
}

std::string parametre_requete(std::string_view requete, std::string_view nom) {
  while (true) {
    // Pairs are split on '&'. Keys are compared undecoded and exactly, and a pair without '=' has
    // an empty value.
    std::size_t fin = requete.find('&');
    std::string_view paire = requete.substr(0, fin);
    std::size_t egal = paire.find('=');
    std::string_view cle = paire.substr(0, egal);
    if (cle == nom) {
      std::string_view valeur = egal == std::string_view::npos ? "" : paire.substr(egal + 1);
      std::string octets;
      for (std::size_t i = 0; i < valeur.size(); ++i) {
        char c = valeur[i];
        auto hex = [](char h) -> int {
          if (h >= '0' && h <= '9') return h - '0';
          if (h >= 'a' && h <= 'f') return h - 'a' + 10;
          if (h >= 'A' && h <= 'F') return h - 'A' + 10;
          return -1;
        };
        if (c == '+') {
          octets += ' ';
        } else if (c == '%' && i + 2 < valeur.size() && hex(valeur[i + 1]) >= 0 && hex(valeur[i + 2]) >= 0) {
          octets += static_cast<char>(hex(valeur[i + 1]) * 16 + hex(valeur[i + 2]));
          i += 2;
        } else {
          octets += c;
        }
      }
      return utf8_repare(octets);
    }
    // The last pair has been examined without a match.
    if (fin == std::string_view::npos) return {};
    requete.remove_prefix(fin + 1);
  }
}

}  // namespace velmor
