/*
 * Turns raw bytes from a peer into a checked HTTP/1.x request and builds the bytes of the answer,
 * plus the socket and address helpers the server needs. LecteurRequete is fed by ajouter as bytes
 * arrive: it checks every line end on arrival and, at the blank line, parses the head with
 * analyser_tete and stops in Tete. The caller then calls lire_corps with its route's limit; body
 * bytes go through suite_corps until Content-Length is reached, and terminer settles a peer that
 * closed early. Every refusal keeps a status and French message and frees the buffer.
 */
#include "server/http/transport.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

#include "commun/texte.h"

namespace velmor {

namespace {

// Only ASCII letters change; bytes above 0x7F stay as they are, so UTF-8 text is not split.
std::string minuscules_ascii(std::string_view texte) {
  std::string sortie(texte);
  for (char& c : sortie)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return sortie;
}

constexpr const char* kLigneRequeteInvalide = "Requête HTTP mal formée : ligne de requête invalide.";
constexpr const char* kEnteteInvalide = "Requête HTTP mal formée : en-tête invalide.";
constexpr const char* kFinDeLigne = "Requête HTTP mal formée : chaque ligne doit finir par CR LF.";
constexpr const char* kTeteTropGrande = "En-têtes de requête trop volumineux.";

// RFC 9110's token characters: method and header names.
bool caractere_jeton(unsigned char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}
bool jeton(std::string_view texte) {
  if (texte.empty()) return false;
  for (unsigned char c : texte)
    if (!caractere_jeton(c)) return false;
  return true;
}
// Field values: visible characters, spaces, tabs and bytes above ASCII; no control character.
bool valeur_valide(std::string_view texte) {
  // CR, LF and NUL are all refused here, so a value cannot smuggle in a line break.
  for (unsigned char c : texte)
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
  return true;
}
std::string_view sans_espaces_autour(std::string_view texte) {
  while (!texte.empty() && (texte.front() == ' ' || texte.front() == '\t')) texte.remove_prefix(1);
  while (!texte.empty() && (texte.back() == ' ' || texte.back() == '\t')) texte.remove_suffix(1);
  return texte;
}

// `METHOD SP origin-form SP HTTP/1.x`, nothing more.
Resultat<void> lire_ligne_requete(std::string_view ligne, Requete& requete) {
  // Exactly two single spaces are taken: "GET  / HTTP/1.1" leaves an empty target, and a third
  // space lands in the version; both are refused.
  std::size_t espace1 = ligne.find(' ');
  std::size_t espace2 = espace1 == std::string_view::npos ? espace1 : ligne.find(' ', espace1 + 1);
  if (espace2 == std::string_view::npos) return echec(kLigneRequeteInvalide, 400);
  std::string_view methode = ligne.substr(0, espace1);
  std::string_view cible = ligne.substr(espace1 + 1, espace2 - espace1 - 1);
  std::string_view version = ligne.substr(espace2 + 1);
  if (!jeton(methode) || (version != "HTTP/1.1" && version != "HTTP/1.0")) return echec(kLigneRequeteInvalide, 400);
  // Origin form only: a path, no absolute address (whose host would bypass the Host check).
  if (cible.empty() || cible.front() != '/') return echec(kLigneRequeteInvalide, 400);
  for (unsigned char c : cible)
    if (c <= 0x20 || c >= 0x7F) return echec(kLigneRequeteInvalide, 400);
  requete.methode = std::string(methode);
  // "/a?b=1" gives chemin "/a" and requete "b=1"; without '?', requete is left as it was.
  std::size_t q = cible.find('?');
  requete.chemin = std::string(cible.substr(0, q));
  if (q != std::string_view::npos) requete.requete = std::string(cible.substr(q + 1));
  return {};
}

// The head, blank line included, its line ends already checked: request line, then the
// headers, each `name: value`.
Resultat<Requete> analyser_tete(std::string_view tete) {
  Requete requete;
  std::size_t fin_ligne = tete.find("\r\n");
  if (auto r = lire_ligne_requete(tete.substr(0, fin_ligne), requete); !r) return r.erreur();
  bool http11 = tete.substr(0, fin_ligne).ends_with("HTTP/1.1");
  int longueurs = 0, hotes = 0;
  bool transfert = false;
  std::size_t debut = fin_ligne + 2;
  // Ends only at the blank line, which the caller guarantees as the head's last CR LF CR LF; when
  // a header repeats, the later one wins except for Content-Length and Host.
  while (true) {
    fin_ligne = tete.find("\r\n", debut);
    std::string_view ligne = tete.substr(debut, fin_ligne - debut);
    debut = fin_ligne + 2;
    if (ligne.empty()) break;  // the blank line
    if (ligne.front() == ' ' || ligne.front() == '\t')
      return echec("Requête HTTP mal formée : les en-têtes repliés sur plusieurs lignes sont refusés.", 400);
    std::size_t deux_points = ligne.find(':');
    // No space between name and colon: a reader that trims would see another header.
    if (deux_points == std::string_view::npos || !jeton(ligne.substr(0, deux_points)))
      return echec(kEnteteInvalide, 400);
    std::string_view brute = ligne.substr(deux_points + 1);
    if (!valeur_valide(brute)) return echec(kEnteteInvalide, 400);
    std::string nom = minuscules_ascii(ligne.substr(0, deux_points));
    std::string valeur = utf8_repare(sans_espaces_autour(brute));
    if (nom == "authorization") {
      // "Bearer abc" gives jeton "abc"; any other scheme clears jeton, so only bearer tokens are
      // seen.
      bool porteur = valeur.size() >= 7 && (valeur.starts_with("Bearer ") || valeur.starts_with("bearer "));
      requete.jeton = porteur ? rogner(std::string_view(valeur).substr(7)) : std::string();
    } else if (nom == "content-length") {
      // Parsed before the repeat count, so a bad value is reported as invalid even when it is also
      // repeated.
      auto longueur = lire_longueur(valeur);
      if (!longueur) return echec("Longueur de contenu invalide.", 400);
      if (++longueurs > 1) return echec("Longueur de contenu répétée.", 400);
      // Capped at SIZE_MAX where size_t is narrower than 64 bits; corps_max then refuses it.
      requete.longueur_contenu = static_cast<std::size_t>(std::min<std::uint64_t>(*longueur, SIZE_MAX));
    } else if (nom == "transfer-encoding") {
      transfert = true;
    } else if (nom == "accept-encoding") {
      requete.accepte_gzip = accepte_gzip(valeur);
    } else if (nom == "host") {
      ++hotes;
      requete.hote = std::move(valeur);
    } else if (nom == "origin") {
      requete.origine = std::move(valeur);
    }
  }
  // Two ways to find the body's end are one too many; chunked bodies are not taken at all.
  if (transfert && longueurs > 0) return echec("Content-Length et Transfer-Encoding ensemble sont refusés.", 400);
  if (transfert) return echec("Transfer-Encoding n'est pas pris en charge par ce serveur.", 400);
  // HTTP/1.0 may omit Host; HTTP/1.1 must send exactly one.
  if (hotes > 1 || (http11 && hotes == 0)) return echec("En-tête Host manquant ou répété.", 400);
  // Repaired after parsing, so the target is checked on its raw bytes.
  requete.chemin = utf8_repare(requete.chemin);
  requete.requete = utf8_repare(requete.requete);
  return requete;
}

}  // namespace

bool accepte_gzip(std::string_view valeur) {
  // A list of codings with optional weights; "gzip;q=0" refuses it.
  std::string liste = minuscules_ascii(valeur);
  std::string_view reste = liste;
  // Stops at the first gzip element; later ones are not read.
  while (!reste.empty()) {
    std::size_t virgule = reste.find(',');
    std::string_view element = reste.substr(0, virgule);
    reste = virgule == std::string_view::npos ? std::string_view() : reste.substr(virgule + 1);
    std::size_t pv = element.find(';');
    if (rogner(element.substr(0, pv)) != "gzip") continue;
    if (pv == std::string_view::npos) return true;
    std::string parametre = rogner(element.substr(pv + 1));
    if (!parametre.starts_with("q=")) return true;
    std::string poids = parametre.substr(2);
    // "gzip;q=0.5" has a '5', so true; "gzip;q=0" or "q=0.000" holds only '0' and '.', so false.
    return poids.find_first_not_of("0.") != std::string::npos;
  }
  return false;
}

std::optional<std::uint64_t> lire_longueur(std::string_view valeur) {
  // Digits only: no sign, space or comma list.
  if (valeur.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : valeur) {
    if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t chiffre = static_cast<std::uint64_t>(c - '0');
    // Checks before multiplying: n*10+chiffre stays at most UINT64_MAX exactly when n is at most
    // (UINT64_MAX-chiffre)/10.
    if (n > (UINT64_MAX - chiffre) / 10) return std::nullopt;
    n = n * 10 + chiffre;
  }
  return n;
}

LecteurRequete::Etat LecteurRequete::refuser(int statut, std::string message) {
  refus_ = Erreur{std::move(message), statut};
  // Swapping with an empty string releases the buffer's memory, not just its contents.
  std::string().swap(tampon_);
  return etat_ = Etat::Refus;
}

LecteurRequete::Etat LecteurRequete::ajouter(std::string_view octets) {
  if (etat_ == Etat::Tete) {
    // Kept for lire_corps; the caller reads no more before deciding.
    tampon_.append(octets);
    return etat_;
  }
  if (etat_ != Etat::EnCours) return etat_;
  if (requete_) return suite_corps(octets);

  std::size_t avant = tampon_.size();
  tampon_.append(octets);
  // Line ends are checked as they arrive, so a bare LF is refused at once rather than
  // waiting for a CR LF CR LF that may never come.
  for (std::size_t i = avant; i < tampon_.size(); ++i) {
    char c = tampon_[i];
    char precedent = i > 0 ? tampon_[i - 1] : '\0';
    if (precedent == '\r' && c != '\n') return refuser(400, kFinDeLigne);
    // i+1 counts the head bytes so far, so the limit holds even when no line ever ends.
    if (i + 1 > kTeteMax) return refuser(431, kTeteTropGrande);
    if (c != '\n') continue;
    if (precedent != '\r') return refuser(400, kFinDeLigne);
    // i is an LF after a CR (checked above); with CR LF at i-3 and i-2 this is the empty line
    // ending the head.
    bool fin = i >= 3 && tampon_[i - 3] == '\r' && tampon_[i - 2] == '\n';
    if (!fin) {
      // The request line, then at most kLignesEnTeteMax headers.
      if (++lignes_ > kLignesEnTeteMax + 1) return refuser(431, kTeteTropGrande);
      continue;
    }
    Resultat<Requete> tete = analyser_tete(std::string_view(tampon_).substr(0, i + 1));
    if (!tete) return refuser(tete.erreur().statut, tete.erreur().message);
    requete_ = std::move(*tete);
    // Only the head is removed; the rest of this chunk stays as the start of the body, unscanned.
    tampon_.erase(0, i + 1);
    return etat_ = Etat::Tete;
  }
  return Etat::EnCours;
}

LecteurRequete::Etat LecteurRequete::lire_corps(std::size_t max) {
  if (etat_ != Etat::Tete) return etat_;
  // Checked on the announced length, before any body byte is copied.
  if (requete_->longueur_contenu > max) return refuser(413, "Requête trop volumineuse pour ce serveur.");
  etat_ = Etat::EnCours;
  std::string deja;
  deja.swap(tampon_);
  // Content-Length 0 completes here with an empty body.
  return suite_corps(deja);
}

LecteurRequete::Etat LecteurRequete::suite_corps(std::string_view octets) {
  // Bytes beyond the announced length are dropped: one request per connection.
  std::string& corps = requete_->corps;
  // The substr cap keeps corps from passing the announced length.
  corps.append(octets.substr(0, requete_->longueur_contenu - corps.size()));
  return etat_ = corps.size() == requete_->longueur_contenu ? Etat::Complete : Etat::EnCours;
}

LecteurRequete::Etat LecteurRequete::terminer() {
  if (etat_ != Etat::EnCours) return etat_;
  // Closed before a full head: nothing to answer. Closed in the body: a 400.
  if (!requete_) return etat_ = Etat::Abandon;
  return refuser(400, "Corps de requête incomplet.");
}

std::string_view phrase_statut(int statut) {
  switch (statut) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 409:
      return "Conflict";
    case 413:
      return "Payload Too Large";
    case 421:
      return "Misdirected Request";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    // Any status number not listed is written with this phrase.
    default:
      return "Internal Server Error";
  }
}

// Returns true only when the whole answer is in tete; otherwise tete holds the head alone and the
// body is written after it.
bool tete_reponse(const ReponseHttp& reponse, std::string& tete) {
  tete = "HTTP/1.1 " + std::to_string(reponse.statut) + " ";
  tete += phrase_statut(reponse.statut);
  tete += "\r\nContent-Type: ";
  tete += reponse.type_media;
  tete += "\r\nContent-Length: ";
  tete += std::to_string(reponse.taille());
  tete += "\r\nCache-Control: ";
  tete += reponse.cache_control;
  for (const auto& [nom, valeur] : reponse.entetes) tete += "\r\n" + nom + ": " + valeur;
  // The connection is closed after every answer, matching one request per connection.
  tete += "\r\nConnection: close\r\n\r\n";
  if (!reponse.suite.empty() || reponse.corps.size() > 16384) return false;
  tete += reponse.corps;
  return true;
}

Resultat<Ecoute> ouvrir_ecoute(std::uint16_t port_demande, const std::string& adresse) {
  // Tries ten ports from debut: 8000 tries 8000 to 8009; near the top, 65530 tries 65530 to 65534.
  // Port 0 lets the system choose.
  std::uint32_t debut = port_demande == 0 ? kPortParDefaut : port_demande;
  std::uint32_t fin = debut + 10 > 65535 ? 65535 : debut + 10;
  Resultat<plateforme::Socket> socket = plateforme::ecouter(adresse, static_cast<std::uint16_t>(debut));
  for (std::uint32_t port = debut + 1; port < fin && !socket; ++port)
    socket = plateforme::ecouter(adresse, static_cast<std::uint16_t>(port));
  if (!socket) socket = plateforme::ecouter(adresse, 0);
  if (!socket) return echec("Impossible d'ouvrir le port Wi-Fi local : " + socket.erreur().message);

  // Read back because the bound port may be one chosen by the system.
  auto port = plateforme::port_local(*socket);
  if (!port) {
    // Each failure closes the socket first, so an error leaves no listener open.
    plateforme::fermer(*socket);
    return echec("Adresse locale indisponible : " + port.erreur().message);
  }
  if (auto r = plateforme::rendre_non_bloquant(*socket); !r) {
    plateforme::fermer(*socket);
    return echec("Configuration socket impossible : " + r.erreur().message);
  }
  return Ecoute{*socket, *port};
}

std::vector<std::string> hotes_admis(std::string_view adresse, std::uint16_t port) {
  std::string suffixe = ":" + std::to_string(port);
  std::vector<std::string> hotes = {"127.0.0.1" + suffixe, "localhost" + suffixe};
  if (!adresse.empty() && adresse != "127.0.0.1" && adresse != "0.0.0.0") hotes.push_back(std::string(adresse) + suffixe);
  return hotes;
}

bool hote_admis(std::string_view hote, const std::vector<std::string>& admis) {
  // Only the Host value is lowered; admis entries must already be lower case, and the port must
  // match as written.
  std::string cherche = minuscules_ascii(hote);
  return std::find(admis.begin(), admis.end(), cherche) != admis.end();
}

std::string detecter_ip_locale() {
  static constexpr const char* kSondes[] = {"192.168.1.1", "192.168.0.1", "192.168.137.1", "192.168.43.1",
                                            "10.0.0.1",    "172.16.0.1",  "8.8.8.8"};
  // Asks which local address would be used toward each probe in turn; the first usable one wins.
  for (const char* sonde : kSondes) {
    auto vue = plateforme::adresse_source_vers(*lire_ipv4(sonde), 80);
    if (!vue) continue;
    std::uint32_t ip = *vue;
    std::uint8_t premier = ip >> 24, second = (ip >> 16) & 0xFF;
    // Skips loopback, 0 and link-local 169.254 addresses.
    if (premier != 127 && ip != 0 && !(premier == 169 && second == 254)) return texte_ipv4(ip);
  }
  return "127.0.0.1";
}

std::optional<std::uint32_t> lire_ipv4(std::string_view texte) {
  std::uint32_t adresse = 0;
  const char* p = texte.data();
  const char* fin = texte.data() + texte.size();
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (p == fin || *p != '.') return std::nullopt;
      ++p;
    }
    unsigned octet = 0;
    // from_chars on an unsigned takes no minus sign, so "-1" fails here.
    auto [suite, erreur] = std::from_chars(p, fin, octet);
    // One to three digits, no sign, no leading zero, at most 255.
    if (erreur != std::errc() || suite - p > 3 || (suite - p > 1 && *p == '0') || octet > 255) return std::nullopt;
    p = suite;
    adresse = adresse << 8 | octet;
  }
  if (p != fin) return std::nullopt;
  return adresse;
}

std::string texte_ipv4(std::uint32_t adresse) {
  return std::to_string(adresse >> 24) + "." + std::to_string((adresse >> 16) & 0xFF) + "." +
         std::to_string((adresse >> 8) & 0xFF) + "." + std::to_string(adresse & 0xFF);
}

}  // namespace velmor
