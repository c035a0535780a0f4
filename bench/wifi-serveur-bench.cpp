// Helper of bench/wifi-http.mjs: the sharing server loaded with five tables of 2,000 records.
//   wifi-serveur-bench servir <dossier> <port>
//                                         serve on 127.0.0.1, write the info and snapshot
//                                         bodies into <dossier> for nginx, print
//                                         {"port":…,"jeton":…}, run until stdin closes
//   wifi-serveur-bench lecteurs-lents <port>
//                                         latency of etat_serveur_wifi while 8 clients
//                                         read the snapshot slowly; prints JSON figures
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "server/api_wifi.h"
#include "server/commandes_wifi.h"
#include "server/routage.h"

using nlohmann::json;
using namespace velmor;

namespace {

// Puts the table number in the first 8 hex digits and the index in the last 12, so each (table, i)
// pair gives its own id-shaped text; table 2, index 255 gives
// "00000002-0000-4000-8000-0000000000ff".
std::string uuid(int table, int i) {
  char tampon[40];
  std::snprintf(tampon, sizeof tampon, "%08x-0000-4000-8000-%012x", table, i);
  return tampon;
}

// Builds five tables of 2,000 rows each. Row fields are derived from the index, so every run
// produces the same bytes: version 1 to 7, price 500 to 2,400 in steps of 100, quantity 0 to 47,
// and two alternating categories.
json snapshot() {
  json tables = json::object();
  for (int t = 1; t <= 5; ++t) {
    json lignes = json::array();
    for (int i = 0; i < 2000; ++i) {
      // Row ids use tables 1 to 5 and op_uuid uses 11 to 15, so no op_uuid ever equals a row id.
      lignes.push_back({{"id", uuid(t, i)},
                        {"op_uuid", uuid(t + 10, i)},
                        {"version_enregistrement", 1 + i % 7},
                        {"cree_le", "2024-03-01T18:30:00.000Z"},
                        {"modifie_le", "2024-03-02T21:15:42.123Z"},
                        {"est_exemple", false},
                        {"est_formation", false},
                        {"designation", "Article numéro " + std::to_string(i)},
                        {"categorie", i % 2 ? "Bières" : "Sucreries"},
                        {"statut", "Actif"},
                        {"prix_vente", 500 + (i % 20) * 100},
                        {"quantite", i % 48},
                        {"date", "02/03/2024"},
                        {"notes", "Casier de 12, livré par le dépôt du quartier"}});
    }
    // Keys are "module1" through "module5".
    tables["module" + std::to_string(t)] = lignes;
  }
  // The one account's identifiant and pin_hash_hex are exactly what ouvrir_session posts, so the
  // benchmark can sign in without a real PIN.
  return {{"app_nom", "VELMOR Kadro Pro"},
          {"app_version", "1.0.0"},
          {"identifiant_paquet", "com.velmor.kadro_pro"},
          {"structure", {{"nomOrganisme", "Maquis Le Baobab"}}},
          {"comptes",
           {{{"id", "c1"},
             {"identifiant", "caisse"},
             {"nom_complet", "Caisse"},
             {"role", "operateur"},
             {"actif", true},
             {"sel_hex", "00"},
             {"pin_hash_hex", "aa"},
             {"mot_de_passe_hash_hex", ""}}}},
          {"invitations", json::array()},
          {"tables", tables},
          {"tombstones", json::array()}};
}

// Listens on loopback only, and serves a minimal index.html; every other resource path answers
// nullopt.
OptionsWifi options() {
  OptionsWifi o;
  o.adresse_ecoute = "127.0.0.1";
  o.chemin_etat = [](const std::string&) { return std::filesystem::path(); };
  o.dossier_secours.clear();
  o.ressources = [](std::string_view chemin) -> std::optional<FichierServi> {
    if (chemin == "index.html") return FichierServi{"<!doctype html><head></head>", "text/html"};
    return std::nullopt;
  };
  return o;
}

// Calls the router in-process through repondre, with no socket, and takes the "token" field of the
// JSON answer; a body without a string token makes the nlohmann conversion throw.
std::string ouvrir_session(WifiRuntime& runtime) {
  Requete r{"POST", "/api/wifi/login", "", "", 0, R"({"identifiant":"caisse","pin_hash_hex":"aa"})"};
  return json::parse(repondre(r, runtime).corps)["token"];
}

// The snapshot is dumped to text and handed over with the requested port. valeur() on a failed
// start throws through std::get, so the benchmark stops instead of running without a server. The
// port returned is the one the status reports, and both callers connect to it.
std::uint16_t demarrer(WifiRuntime& runtime, int port) {
  json statut = demarrer_serveur_wifi(runtime, {{"port", port}, {"snapshotJson", snapshot().dump()}}).valeur();
  return statut["port"];
}

// The order matters: start, sign in, then render both bodies once through the router, so the files
// hold what a device would receive. Only after that is the port and token line printed, and the
// process blocks on stdin until it closes before stopping the server.
int servir(const std::string& dossier, int port_demande) {
  WifiRuntime runtime(options());
  std::uint16_t port = demarrer(runtime, port_demande);
  std::string jeton = ouvrir_session(runtime);
  Requete info{"GET", "/api/wifi/info", "", "", 0, ""};
  Requete snap{"GET", "/api/wifi/snapshot", "", jeton, 0, ""};
  // The info request carries no token; the snapshot request carries the session token. Both are
  // written in binary so the bytes on disk match the answer bodies exactly.
  std::ofstream(dossier + "/info.json", std::ios::binary) << repondre(info, runtime).corps_complet();
  std::ofstream(dossier + "/snapshot.json", std::ios::binary) << repondre(snap, runtime).corps_complet();
  // std::endl flushes, so the driving script can read the line while this process blocks on stdin.
  std::cout << json{{"port", port}, {"jeton", jeton}}.dump() << std::endl;
  std::string ligne;
  // Input lines are discarded; only end of stream ends the wait.
  while (std::getline(std::cin, ligne)) {
  }
  arreter_serveur_wifi(runtime, json::object()).valeur();
  return 0;
}

// One phone on weak Wi-Fi: a small receive window, 8 KiB every 10 ms.
void lecteur_lent(std::uint16_t port, const std::string& jeton, std::atomic<int>& termines) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // A 16 KiB receive buffer, set before connect, keeps the TCP window small from the handshake on.
  int petit = 16384;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &petit, sizeof petit);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // If connect fails, the reader just closes and still counts itself as finished.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) {
    std::string requete = "GET /api/wifi/snapshot HTTP/1.1\r\nAuthorization: Bearer " + jeton + "\r\n\r\n";
    ::send(fd, requete.data(), requete.size(), MSG_NOSIGNAL);
    char tampon[8192];
    while (::recv(fd, tampon, sizeof tampon, 0) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::close(fd);
  // Incremented on every path, so the sampling loop in lecteurs_lents always reaches 8.
  ++termines;
}

int lecteurs_lents(int port_demande) {
  OptionsWifi o = options();
  // The socket delay is raised to 60,000 ms for this run only.
  o.connexions.delai_socket_ms = 60000;
  WifiRuntime runtime(std::move(o));
  std::uint16_t port = demarrer(runtime, port_demande);
  std::string jeton = ouvrir_session(runtime);

  std::atomic<int> termines{0};
  std::vector<std::thread> lecteurs;
  // Thread arguments are copied, so the counter needs std::ref to be shared.
  for (int i = 0; i < 8; ++i) lecteurs.emplace_back(lecteur_lent, port, jeton, std::ref(termines));
  // Gives the readers time to connect and start their slow transfers before sampling begins.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  std::vector<double> durees;
  // Times one etat_serveur_wifi call in milliseconds on the steady clock about every 5 ms, until
  // all 8 readers are done.
  while (termines.load() < 8) {
    auto debut = std::chrono::steady_clock::now();
    etat_serveur_wifi(runtime, json::object()).valeur();
    durees.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debut).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (auto& t : lecteurs) t.join();
  std::sort(durees.begin(), durees.end());
  // The index is floor(size × p / 100), clamped to the last sample. With 150 samples, p99 reads
  // index 148 and the median reads index 75.
  auto centile = [&](double p) { return durees[std::min(durees.size() - 1, std::size_t(durees.size() * p / 100))]; };
  std::cout << json{{"appels", durees.size()},
                    {"mediane_ms", centile(50)},
                    {"p99_ms", centile(99)},
                    {"max_ms", durees.back()}}
                   .dump()
            << std::endl;
  arreter_serveur_wifi(runtime, json::object()).valeur();
  return 0;
}

}  // namespace

// atoi turns a non-numeric port into 0. Missing arguments or an unknown mode print the usage text
// and exit with 2.
int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "servir" && argc > 3) return servir(argv[2], std::atoi(argv[3]));
  if (mode == "lecteurs-lents" && argc > 2) return lecteurs_lents(std::atoi(argv[2]));
  std::cerr << "usage : wifi-serveur-bench servir <dossier> <port> | lecteurs-lents <port>\n";
  return 2;
}
