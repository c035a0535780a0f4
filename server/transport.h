#pragma once
// Listener, connection handling and the small HTTP/1.1 subset the devices speak: one
// request per connection, no keep-alive, no chunked bodies.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "server/requete.h"
#include "server/wifi_runtime.h"

namespace velmor {

inline constexpr std::uint16_t kPortParDefaut = 47820;
inline constexpr std::size_t kTailleLecture = 4096;
inline constexpr std::size_t kTeteMax = 65535;
inline constexpr std::size_t kCorpsMax = 4194304;

// A byte stream, so the parser can be fed without sockets (tests, fuzzing).
struct Flux {
  virtual ~Flux() = default;
  // Bytes read (> 0), 0 when the peer closed, < 0 on error or time-out.
  virtual std::ptrdiff_t lire(char* tampon, std::size_t taille) = 0;
  // `suite`: more bytes follow at once. False on failure.
  virtual bool ecrire(std::string_view octets, bool suite) = 0;
};

// Reads and parses one request; nullopt when the connection must close without answer.
std::optional<Requete> lire_requete(Flux& flux);

// `content-length` value: optional '+' then digits; anything else 0; capped at 4 MiB.
std::size_t lire_longueur(std::string_view valeur);

std::string_view phrase_statut(int statut);
void ecrire_reponse(Flux& flux, const ReponseHttp& reponse);

// Reads one request, routes it and writes the answer.
void traiter_connexion(Flux& flux, WifiRuntime& runtime);

struct Ecoute {
  int socket = -1;
  std::uint16_t port = 0;
};
// Binds the requested port (0: 47820) or one of the nine after it, else a free port.
// Error: the French text for the host.
std::variant<Ecoute, std::string> ouvrir_ecoute(std::uint16_t port_demande, const std::string& adresse);

// The IPv4 address other devices should use; "127.0.0.1" when none is found.
std::string detecter_ip_locale();

// Starts the accept loop on its own thread; `actif` must already be true.
void lancer_boucle_acceptation(WifiRuntime& runtime, Ecoute ecoute);
// Clears `actif` and waits for the loop to close the listener.
void arreter_boucle_acceptation(WifiRuntime& runtime);

}  // namespace velmor
