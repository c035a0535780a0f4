#pragma once
// Shared fixtures of the server tests: a temporary folder, a hand-driven clock, calls to
// the API as plain functions, and a raw HTTP client on 127.0.0.1.

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../portabilite.h"
#include "server/api_wifi.h"
#include "server/wifi_runtime.h"

namespace velmor::test {

using nlohmann::json;

class DossierTemporaire {
 public:
  DossierTemporaire() {
    std::random_device aleatoire;
    chemin_ = std::filesystem::temp_directory_path() / ("velmor-wifi-" + std::to_string(aleatoire()));
    std::filesystem::create_directories(chemin_);
  }
  ~DossierTemporaire() {
    std::error_code ec;
    std::filesystem::remove_all(chemin_, ec);
  }
  const std::filesystem::path& chemin() const { return chemin_; }

 private:
  std::filesystem::path chemin_;
};

inline constexpr std::int64_t kDebut = 1700000000000;  // 2023-11-14T22:13:20.000Z

struct Horloge {
  std::shared_ptr<std::atomic<std::int64_t>> ms = std::make_shared<std::atomic<std::int64_t>>(kDebut);
  std::int64_t operator()() const { return ms->load(); }
  void avancer(std::int64_t delta) { *ms += delta; }
};

inline OptionsWifi options_test(const Horloge& horloge, const std::filesystem::path& dossier) {
  OptionsWifi options;
  options.horloge = horloge;
  options.chemin_etat = [dossier](const std::string& paquet) { return dossier / paquet / "wifi_state.json"; };
  options.dossier_secours.clear();
  options.adresse_ecoute = "127.0.0.1";
  return options;
}

// A small business: an owner without password, a cashier with one, a reader, a manager.
inline json compte(std::string id, std::string identifiant, json role, bool actif = true) {
  json c = {{"id", id},
            {"identifiant", identifiant},
            {"nom_complet", "Nom " + identifiant},
            {"actif", actif},
            {"sel_hex", "00112233445566778899aabbccddeeff"},
            {"pin_hash_hex", std::string(64, 'a')},
            {"mot_de_passe_hash_hex", std::string(64, 'b')},
            {"premier_acces", false}};
  if (!role.is_null()) c["role"] = role;
  return c;
}

// The register tables the example's principal publishes; the server takes their names from it.
inline const std::vector<std::string> kTablesExemple = {"carte_boissons", "tables_additions", "clients_habitues",
                                                        "appro_casiers", "caisse_maquis"};

inline json snapshot_exemple() {
  json proprietaire = compte("c-prop", "patron", "proprietaire");
  proprietaire["mot_de_passe_hash_hex"] = "";
  return {
      {"app_nom", "VELMOR Kadro Pro"},
      {"app_version", "1.0.0"},
      {"identifiant_paquet", "com.velmor.kadro_pro"},
      {"structure", {{"nomOrganisme", "Maquis Le Baobab"}}},
      {"comptes",
       {proprietaire, compte("c-caisse", "Caisse Bar", "operateur"), compte("c-lect", "lecteur1", "lecteur"),
        compte("c-gest", "gerant", "gestionnaire"), compte("c-sans", "sansrole", nullptr)}},
      {"invitations", json::array()},
      {"tables",
       {{"carte_boissons",
         {{{"id", "r1"}, {"nom", "Bière"}, {"version_enregistrement", 5}, {"cree_le", "2024-01-01T00:00:00.000Z"}}}},
        {"tables_additions", json::array()},
        {"clients_habitues", json::array()},
        {"appro_casiers", json::array()},
        {"caisse_maquis", json::array()}}},
      {"tombstones", json::array()}};
}

struct Reponse {
  int statut;
  json corps;
  std::int64_t differe_ms = 0;
  std::vector<std::pair<std::string, std::string>> entetes = {};
};

// Client addresses, host byte order.
inline constexpr std::uint32_t kTelephone = 0xC0A80117;  // 192.168.1.23
inline constexpr std::uint32_t kInvite = 0xC0A80142;     // 192.168.1.66

// One API call as the transport would make it, mutex taken, then the state file written.
inline Reponse appel(WifiState& etat, const OptionsWifi& options, std::string methode, std::string chemin,
                     const json& corps = json::object(), std::string jeton = "", std::uint32_t adresse = kTelephone) {
  Requete r;
  r.methode = std::move(methode);
  std::size_t q = chemin.find('?');
  r.chemin = chemin.substr(0, q);
  if (q != std::string::npos) r.requete = chemin.substr(q + 1);
  r.jeton = std::move(jeton);
  r.corps = corps.dump();
  r.adresse_client = adresse;
  ReponseHttp h = repondre_api(r, lire_corps_json(r.corps), etat, options);
  if (etat.sauvegarde_demandee) sauver_etat(etat, options.chemin_etat(etat.identifiant_paquet), options.horloge());
  EXPECT_EQ(h.type_media, kTypeJson);
  return {h.statut, json::parse(h.corps_complet()), h.differe_ms, h.entetes};
}

inline json identifiants(std::string identifiant, std::string pin = std::string(64, 'a'),
                         std::string mdp = std::string(64, 'b')) {
  return {{"identifiant", identifiant}, {"pin_hash_hex", pin}, {"mot_de_passe_hash_hex", mdp}};
}

// ---- raw HTTP over 127.0.0.1 ----

// A client socket; reads give up after 10 s, so a stalled server fails a test, not hangs it.
// A small `tampon_reception` plays a phone on weak Wi-Fi: the server's writes soon block.
inline int connecter(std::uint16_t port, int tampon_reception = 0, std::uint32_t depuis = 0) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  delai_reception(fd, 10);
  if (tampon_reception > 0) option_socket(fd, SOL_SOCKET, SO_RCVBUF, tampon_reception);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (depuis != 0) {
    // Another loopback address plays another device.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(depuis);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      ::close(fd);
      return -1;
    }
  }
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    fermer_socket(fd);
    return -1;
  }
  return fd;
}

inline void envoyer(int fd, std::string_view octets) {
  while (!octets.empty()) {
    ssize_t n = ::send(fd, octets.data(), octets.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    octets.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Everything until the server closes.
inline std::string lire_tout(int fd) {
  std::string tout;
  char tampon[65536];
  ssize_t n;
  while ((n = ::recv(fd, tampon, sizeof tampon, 0)) > 0) tout.append(tampon, static_cast<std::size_t>(n));
  return tout;
}

struct ReponseBrute {
  int statut = 0;
  std::string tete;
  std::string corps;
};

inline ReponseBrute decouper(const std::string& brut) {
  ReponseBrute r;
  std::size_t fin = brut.find("\r\n\r\n");
  if (fin == std::string::npos) return r;
  r.tete = brut.substr(0, fin + 4);
  r.corps = brut.substr(fin + 4);
  if (r.tete.size() > 12) r.statut = std::atoi(r.tete.c_str() + 9);
  return r;
}

// As a browser sends it: with a Host line naming 127.0.0.1 and the port, unless it names one.
inline std::string avec_hote(const std::string& requete, std::uint16_t port) {
  std::size_t fin_tete = requete.find("\r\n\r\n");
  std::string tete = requete.substr(0, fin_tete);
  for (char& c : tete) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::size_t ligne = requete.find("\r\n");
  if (tete.find("\r\nhost:") != std::string::npos || ligne == std::string::npos) return requete;
  return requete.substr(0, ligne + 2) + "Host: 127.0.0.1:" + std::to_string(port) + "\r\n" + requete.substr(ligne + 2);
}

inline ReponseBrute http(std::uint16_t port, const std::string& requete, std::uint32_t depuis = 0) {
  int fd = connecter(port, 0, depuis);
  if (fd < 0) return {};
  envoyer(fd, avec_hote(requete, port));
  std::string brut = lire_tout(fd);
  fermer_socket(fd);
  return decouper(brut);
}

}  // namespace velmor::test
