#pragma once
// One parsed HTTP request and one response, as the transport and the handlers exchange them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmor {

struct Requete {
  std::string methode;
  std::string chemin;   // up to the first '?', not percent-decoded
  std::string requete;  // after the first '?'
  std::string jeton;    // bearer token, empty when absent
  std::size_t longueur_contenu = 0;
  std::string corps;
};

struct ReponseHttp {
  int statut = 200;
  std::string type_media;
  std::string corps;
  // Shared read-only pieces written after `corps`, so a large cached snapshot is
  // handed to each request without being copied.
  std::vector<std::shared_ptr<const std::string>> suite = {};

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
