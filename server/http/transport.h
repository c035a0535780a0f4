#pragma once
// The small HTTP/1.1 subset the devices speak (one request per connection, no keep-alive,
// no chunked bodies), read strictly, the listener and the address announced to devices.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commun/resultat.h"

#include "server/http/limites_http.h"
#include "server/http/plateforme.h"
#include "server/http/requete.h"

namespace velmor {

inline constexpr std::uint16_t kPortParDefaut = 47820;

// Collects one request from bytes as they arrive, whatever their split, and holds it to
// HTTP/1.1's grammar: anything a strict reader could take two ways is refused (400), a
// head over kTeteMax or kLignesEnTeteMax is refused (431), and a body longer than its
// route takes is refused before any of it is kept (413). One request per connection.
//
//   LecteurRequete lecteur;
//   auto etat = lecteur.ajouter(octets);                      // EnCours until the head ends
//   if (etat == Etat::Tete) etat = lecteur.lire_corps(max);   // once the head is checked
//   if (etat == Etat::Refus) repondre(lecteur.refus());
class LecteurRequete {
 public:
  enum class Etat {
    EnCours,   // more bytes are needed
    Tete,      // the head is read and valid: call lire_corps to go on
    Complete,  // head and body: prendre()
    Refus,     // answer refus() and close
    Abandon,   // the peer left before a whole head: close without answer
  };
  Etat ajouter(std::string_view octets);
  // After Tete: takes a body of at most `max` bytes; a longer announced one is refused.
  Etat lire_corps(std::size_t max);
  // The peer closed, failed or ran out of time: without a head the connection is dropped;
  // a body shorter than announced is refused, never handed on cut.
  Etat terminer();
  bool tete_lue() const { return requete_.has_value(); }
  // Once the head is read: the request without its body so far.
  const Requete& tete() const { return *requete_; }
  // After Refus: its French text and status.
  const Erreur& refus() const { return refus_; }
  // After Complete.
  Requete prendre() { return std::move(*requete_); }

 private:
  Etat refuser(int statut, std::string message);
  Etat suite_corps(std::string_view octets);

  Etat etat_ = Etat::EnCours;
  std::string tampon_;  // the head so far, then what came after it until lire_corps
  std::size_t lignes_ = 0;
  std::optional<Requete> requete_;
  Erreur refus_;
};

// `content-length` value: digits only, within 64 bits; nothing otherwise.
std::optional<std::uint64_t> lire_longueur(std::string_view valeur);

// The Host values a server listening on `port` answers: `adresse` (the address announced
// to devices) and the loopback names, each with the port.
std::vector<std::string> hotes_admis(std::string_view adresse, std::uint16_t port);
// Whether `hote` is one of `admis`, names compared without case.
bool hote_admis(std::string_view hote, const std::vector<std::string>& admis);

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
