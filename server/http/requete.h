#pragma once
// One parsed HTTP request and one response, as the transport and the handlers exchange them.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velmor {

struct Requete {
  std::string methode;
  std::string chemin;   // up to the first '?', not percent-decoded
  std::string requete;  // after the first '?'
  std::string jeton;    // bearer token, empty when absent
  std::size_t longueur_contenu = 0;
  std::string corps;
  bool accepte_gzip = false;       // `accept-encoding` names gzip
  std::uint32_t adresse_client = 0;  // IPv4, host byte order; 0 when unknown
  std::string hote = {};     // Host header, empty when absent
  std::string origine = {};  // Origin header, empty when absent
};

struct ReponseHttp {
  int statut = 200;
  std::string type_media;
  std::string corps;
  // Shared read-only pieces written after `corps`, so a large cached snapshot is
  // handed to each request without being copied.
  std::vector<std::shared_ptr<const std::string>> suite = {};
  std::string cache_control = "no-store";
  // Further header lines, name and value.
  std::vector<std::pair<std::string, std::string>> entetes = {};
  // The answer leaves no earlier than this many milliseconds after it is built.
  std::int64_t differe_ms = 0;

  std::size_t taille() const {
    std::size_t n = corps.size();
    for (const auto& morceau : suite) n += morceau->size();
    return n;
  }
  std::string corps_complet() const {
    std::string tout = corps;
    for (const auto& morceau : suite) tout += *morceau;
    return tout;
  }
};

inline constexpr const char* kTypeJson = "application/json; charset=utf-8";

}  // namespace velmor
