#pragma once
// The small HTTP/1.1 subset the devices speak (one request per connection, no keep-alive,
// no chunked bodies), the listener and the address announced to devices.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/http/limites_http.h"
#include "server/http/plateforme.h"
#include "server/http/requete.h"

namespace velmor {

inline constexpr std::uint16_t kPortParDefaut = 47820;

// Collects one request from bytes as they arrive, whatever their split.
class LecteurRequete {
 public:
  enum class Etat { EnCours, Complete, Abandon };
  Etat ajouter(std::string_view octets);
  // The peer closed, failed or ran out of time: a request whose head is complete goes on
  // with the part of its body that arrived; without a head the connection is dropped.
  Etat terminer();
  bool tete_lue() const { return requete_.has_value(); }
  // Once the head is read: the request without its body so far.
  const Requete& tete() const { return *requete_; }
  // After Complete.
  Requete prendre() { return std::move(*requete_); }

 private:
  std::string tampon_;  // the head so far
  std::optional<Requete> requete_;
};

// `content-length` value: optional '+' then digits; anything else 0; capped at 4 MiB.
std::size_t lire_longueur(std::string_view valeur);

// Whether an `accept-encoding` value allows gzip.
bool accepte_gzip(std::string_view valeur);

std::string_view phrase_statut(int statut);
// The status line and headers; a small body is appended, so it goes out in one write.
// Returns whether the body was appended.
bool tete_reponse(const ReponseHttp& reponse, std::string& tete);

struct Ecoute {
  plateforme::Socket socket = plateforme::kSocketInvalide;
  std::uint16_t port = 0;
};
// Binds the requested port (0: 47820) or one of the nine after it, else a free port.
Resultat<Ecoute> ouvrir_ecoute(std::uint16_t port_demande, const std::string& adresse);

// The IPv4 address other devices should use; "127.0.0.1" when none is found.
std::string detecter_ip_locale();

// Dotted decimal IPv4 text to a host-order address, and back.
std::optional<std::uint32_t> lire_ipv4(std::string_view texte);
std::string texte_ipv4(std::uint32_t adresse);

}  // namespace velmor
