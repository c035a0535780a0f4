#pragma once
// Limits on guessing, per client address first and then for the whole server, so that a
// guest on the bar's Wi-Fi can neither try every invitation code nor lock a colleague out.
// Pure logic over "now" in milliseconds: the handlers hold the state's mutex around it.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "server/limites_api.h"

namespace velmor {

// Wrong invitation codes (see limites_api.h for the figures).
class LimiteCodes {
 public:
  // When the address may not try a code now: milliseconds until it may.
  std::optional<std::int64_t> attente(std::uint32_t adresse, std::int64_t maintenant);
  // A code was checked and is unknown.
  void echec(std::uint32_t adresse, std::int64_t maintenant);
  // An attempt refused without being checked.
  void refus(std::uint32_t adresse, std::int64_t maintenant);
  // For the owner: every address with wrong or refused codes in the last hour, latest first:
  // `adresse`, `echecs`, `refusees`, `derniere_ms`.
  nlohmann::json resume(std::int64_t maintenant) const;

 private:
  struct ParAdresse {
    std::deque<std::int64_t> echecs;  // within the window, oldest first, at most the per-address limit
    std::uint64_t echecs_total = 0;   // shown to the owner
    std::uint64_t refusees = 0;
    std::int64_t derniere_ms = 0;
  };
  void oublier(std::int64_t maintenant);
  ParAdresse& entree(std::uint32_t adresse, std::int64_t maintenant);

  std::map<std::uint32_t, ParAdresse> adresses_;
  std::deque<std::int64_t> echecs_;  // the whole server's, within the window, oldest first
};

// Wrong PINs and passwords (see limites_api.h for the figures).
class LimiteConnexions {
 public:
  // When the pair is locked: milliseconds until it is free.
  std::optional<std::int64_t> blocage(const std::string& identifiant, std::uint32_t adresse,
                                      std::int64_t maintenant) const;
  // How long to hold back a sign-in answer for this identifier.
  std::int64_t delai(const std::string& identifiant, std::int64_t maintenant);
  void echec(const std::string& identifiant, std::uint32_t adresse, std::int64_t maintenant);
  void succes(const std::string& identifiant, std::uint32_t adresse);

 private:
  struct Paire {
    int nombre = 0;
    std::int64_t bloque_jusqu_ms = 0;
    std::int64_t derniere_ms = 0;
  };
  std::map<std::pair<std::string, std::uint32_t>, Paire> paires_;
  std::map<std::string, std::deque<std::int64_t>> identifiants_;  // recent failures, oldest first
};

// The limits the sign-in and join handlers keep in the sharing state.
struct Limites {
  LimiteCodes codes;
  LimiteConnexions connexions;
};

}  // namespace velmor
