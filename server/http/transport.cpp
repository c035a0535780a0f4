#include "server/http/transport.h"

#include <array>
#include <charconv>

#include "commun/texte.h"

namespace velmor {

namespace {

bool blanc(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string minuscules_ascii(std::string_view texte) {
  std::string sortie(texte);
  for (char& c : sortie)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return sortie;
}

// The head, blank line included: request line, then the headers used.
std::optional<Requete> analyser_tete(std::string_view brute) {
  std::string tete = utf8_repare(brute);
  Requete requete;
  bool premiere = true;
  std::size_t debut = 0;
  while (debut < tete.size()) {
    std::size_t nl = tete.find('\n', debut);
    std::string_view ligne =
        std::string_view(tete).substr(debut, nl == std::string::npos ? std::string::npos : nl - debut);
    debut = nl == std::string::npos ? tete.size() : nl + 1;
    if (!ligne.empty() && ligne.back() == '\r') ligne.remove_suffix(1);

    if (premiere) {
      premiere = false;
      std::string_view mots[2];
      std::size_t nombre = 0, i = 0;
      while (nombre < 2 && i < ligne.size()) {
        while (i < ligne.size() && blanc(ligne[i])) ++i;
        std::size_t d = i;
        while (i < ligne.size() && !blanc(ligne[i])) ++i;
        if (i > d) mots[nombre++] = ligne.substr(d, i - d);
      }
      if (nombre < 2) return std::nullopt;
      requete.methode = std::string(mots[0]);
      std::size_t q = mots[1].find('?');
      requete.chemin = std::string(mots[1].substr(0, q));
      if (q != std::string_view::npos) requete.requete = std::string(mots[1].substr(q + 1));
      continue;
    }

    std::size_t deux_points = ligne.find(':');
    if (deux_points == std::string_view::npos) continue;
    std::string nom = minuscules_ascii(rogner(ligne.substr(0, deux_points)));
    std::string valeur = rogner(ligne.substr(deux_points + 1));
    if (nom == "authorization") {
      bool porteur = valeur.size() >= 7 && (valeur.starts_with("Bearer ") || valeur.starts_with("bearer "));
      requete.jeton = porteur ? rogner(std::string_view(valeur).substr(7)) : std::string();
    } else if (nom == "content-length") {
      requete.longueur_contenu = lire_longueur(valeur);
    } else if (nom == "accept-encoding") {
      requete.accepte_gzip = accepte_gzip(valeur);
    } else if (nom == "host") {
      requete.hote = std::move(valeur);
    } else if (nom == "origin") {
      requete.origine = std::move(valeur);
    }
  }
  return requete;
}

}  // namespace

bool accepte_gzip(std::string_view valeur) {
  // A list of codings with optional weights; "gzip;q=0" refuses it.
  std::string liste = minuscules_ascii(valeur);
  std::string_view reste = liste;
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
    return poids.find_first_not_of("0.") != std::string::npos;
  }
  return false;
}

std::size_t lire_longueur(std::string_view valeur) {
  if (!valeur.empty() && valeur.front() == '+') valeur.remove_prefix(1);
  if (valeur.empty()) return 0;
  std::uint64_t n = 0;
  for (char c : valeur) {
    if (c < '0' || c > '9') return 0;
    std::uint64_t chiffre = static_cast<std::uint64_t>(c - '0');
    if (n > (UINT64_MAX - chiffre) / 10) return 0;
    n = n * 10 + chiffre;
  }
  return n > kCorpsMax ? kCorpsMax : static_cast<std::size_t>(n);
}

LecteurRequete::Etat LecteurRequete::ajouter(std::string_view octets) {
  if (!requete_) {
    std::size_t avant = tampon_.size();
    tampon_.append(octets);
    // Only the new bytes (and three before them) can complete the blank line.
    std::size_t fin = tampon_.find("\r\n\r\n", avant >= 3 ? avant - 3 : 0);
    if (fin == std::string::npos) return tampon_.size() > kTeteMax ? Etat::Abandon : Etat::EnCours;
    requete_ = analyser_tete(std::string_view(tampon_).substr(0, fin + 4));
    if (!requete_) return Etat::Abandon;
    octets = std::string_view(tampon_).substr(fin + 4);
  }
  // Bytes beyond the announced length are dropped.
  std::string& corps = requete_->corps;
  corps.append(octets.substr(0, requete_->longueur_contenu - corps.size()));
  if (!tampon_.empty()) std::string().swap(tampon_);
  return corps.size() == requete_->longueur_contenu ? Etat::Complete : Etat::EnCours;
}

LecteurRequete::Etat LecteurRequete::terminer() { return requete_ ? Etat::Complete : Etat::Abandon; }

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
    case 429:
      return "Too Many Requests";
    default:
      return "Internal Server Error";
  }
}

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
  tete += "\r\nConnection: close\r\n\r\n";
  if (!reponse.suite.empty() || reponse.corps.size() > 16384) return false;
  tete += reponse.corps;
  return true;
}

Resultat<Ecoute> ouvrir_ecoute(std::uint16_t port_demande, const std::string& adresse) {
  std::uint32_t debut = port_demande == 0 ? kPortParDefaut : port_demande;
  std::uint32_t fin = debut + 10 > 65535 ? 65535 : debut + 10;
  Resultat<plateforme::Socket> socket = plateforme::ecouter(adresse, static_cast<std::uint16_t>(debut));
  for (std::uint32_t port = debut + 1; port < fin && !socket; ++port)
    socket = plateforme::ecouter(adresse, static_cast<std::uint16_t>(port));
  if (!socket) socket = plateforme::ecouter(adresse, 0);
  if (!socket) return echec("Impossible d'ouvrir le port Wi-Fi local : " + socket.erreur().message);

  auto port = plateforme::port_local(*socket);
  if (!port) {
    plateforme::fermer(*socket);
    return echec("Adresse locale indisponible : " + port.erreur().message);
  }
  if (auto r = plateforme::rendre_non_bloquant(*socket); !r) {
    plateforme::fermer(*socket);
    return echec("Configuration socket impossible : " + r.erreur().message);
  }
  return Ecoute{*socket, *port};
}

std::string detecter_ip_locale() {
  static constexpr const char* kSondes[] = {"192.168.1.1", "192.168.0.1", "192.168.137.1", "192.168.43.1",
                                            "10.0.0.1",    "172.16.0.1",  "8.8.8.8"};
  for (const char* sonde : kSondes) {
    auto vue = plateforme::adresse_source_vers(*lire_ipv4(sonde), 80);
    if (!vue) continue;
    std::uint32_t ip = *vue;
    std::uint8_t premier = ip >> 24, second = (ip >> 16) & 0xFF;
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
