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
  // Whether the address's failures can be remembered: false when it is new and every
  // remembered address still limits someone. Such a guess is not checked.
  bool accueille(std::uint32_t adresse, std::int64_t maintenant);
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
  // The address's entry, made room for by dropping the oldest one that limits nobody;
  // null when there is none.
  ParAdresse* entree(std::uint32_t adresse, std::int64_t maintenant);

  std::map<std::uint32_t, ParAdresse> adresses_;
  std::deque<std::int64_t> echecs_;  // the whole server's, within the window, oldest first
};

// Wrong PINs and passwords (see limites_api.h for the figures).
class LimiteConnexions {
 public:
  // When the pair is locked: milliseconds until it is free.
  std::optional<std::int64_t> blocage(const std::string& identifiant, std::uint32_t adresse,
                                      std::int64_t maintenant) const;
  // Whether the identifier spent its budget and waits for the owner.
  bool verrouille(const std::string& identifiant) const;
  // Whether a failure of this pair can be remembered: false when the pair is new and the
  // table, or the address's share of it, is full, or when the identifier is new and its
  // table holds only accounts' entries. Such a guess is not checked.
  bool accueille(const std::string& identifiant, std::uint32_t adresse, std::int64_t maintenant);
  // How long to hold back a sign-in answer for this identifier.
  std::int64_t delai(const std::string& identifiant, std::int64_t maintenant);
  // `compte_existant`: an unknown identifier is limited the same, but its entry is the first
  // to go when the identifiers' table is full (it protects nothing).
  void echec(const std::string& identifiant, std::uint32_t adresse, std::int64_t maintenant,
             bool compte_existant = true);
  void succes(const std::string& identifiant, std::uint32_t adresse);
  // The owner lifts an identifier's lock and budget: false when it was not locked.
  bool lever(const std::string& identifiant);
  // For the owner: the locked identifiers, oldest lock first: `identifiant`, `echecs`,
  // `verrouille_le_ms`, `compte_existant` (false: no account had it when it was locked).
  // Also what the state file keeps; `restaurer` reads it back.
  nlohmann::json verrous() const;
  void restaurer(const nlohmann::json& verrous);

 private:
  struct Paire {
    int nombre = 0;
    std::int64_t bloque_jusqu_ms = 0;
    std::int64_t derniere_ms = 0;
  };
  struct ParIdentifiant {
    std::deque<std::int64_t> recents;  // within the delay's window, oldest first
    int echecs = 0;                    // since the last success or lift
    bool verrouille = false;
    std::int64_t verrouille_le_ms = 0;
    std::int64_t derniere_ms = 0;
    bool compte_existant = true;
  };
  void oublier(std::int64_t maintenant);
  ParIdentifiant* entree(const std::string& identifiant, bool compte_existant);

  std::map<std::pair<std::string, std::uint32_t>, Paire> paires_;
  std::map<std::string, ParIdentifiant> identifiants_;
};

// The limits the sign-in and join handlers keep in the sharing state.
struct Limites {
  LimiteCodes codes;
  LimiteConnexions connexions;
  // Key of the salts answered for unknown identifiers: drawn at the first need, kept in
  // memory only.
  std::string secret_sels;
};

}  // namespace velmor
