// libFuzzer target: raw bytes through the live server's event loop, as a device would send
// them: the connection's state machine (reading, checks on the head, held-back answers,
// draining) and the response writer, over a socket pair handed to the running server.
// Checks that every answer is one of the statuses the server may give, that its length is
// the announced one, and that JSON answers are JSON.
//
// The reader is strict (400 for anything ambiguous, 431 for an oversized head, 413 past a
// route's limit) and answers only its own Host (421): the corpus names it.
//
// Input: first byte = seed of the chunk sizes (each 1..256 bytes), second = the client
// address among four; then up to three requests separated by "\n--\n", each on its own
// connection against the same state.
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "server/http/serveur_http.h"
#include "server/http/transport.h"
#include "server/routage.h"
#include "server/wifi_state.h"

namespace {

using nlohmann::json;
using namespace velmor;

json compte(std::string id, std::string identifiant, std::string role, bool premier_acces) {
  return {{"id", id},
          {"identifiant", identifiant},
          {"actif", true},
          {"role", role},
          {"sel_hex", "00"},
          {"pin_hash_hex", "aa"},
          {"mot_de_passe_hash_hex", ""},
          {"premier_acces", premier_acces}};
}

WifiState modele() {
  WifiState etat;
  appliquer_snapshot(
      etat, {{"comptes", {compte("c1", "patron", "proprietaire", false), compte("c2", "caisse", "operateur", true)}},
             {"invitations", {{{"code", "ABC"}, {"statut", "envoyee"}, {"collaborateur_id", "c2"}}}},
             {"structure", {{"nomOrganisme", "Maquis"}}},
             {"tables", {{"carte_boissons", {{{"id", "r1"}, {"version_enregistrement", 2}}}}, {"appro_casiers", 3}}},
             {"tombstones", json::array()}});
  // A known token, so inputs can reach the signed-in endpoints.
  etat.sessions.push_back({{"token", std::string(64, 't')},
                           {"compte_id", "c1"},
                           {"identifiant", "patron"},
                           {"role", "proprietaire"},
                           {"derniere_activite_ms", 1000},
                           {"expire_le_ms", 1000000000},
                           {"revoquee", false}});
  return etat;
}

WifiRuntime& runtime() {
  static WifiRuntime* r = [] {
    OptionsWifi options;
    options.horloge = [] { return std::int64_t{5000}; };
    options.chemin_etat = [](const std::string&) { return std::filesystem::path(); };
    options.dossier_secours.clear();
    options.connexions.delai_socket_ms = 2000;
    options.connexions.delai_requete_ms = 2000;
    options.ressources = [](std::string_view chemin) -> std::optional<FichierServi> {
      if (chemin == "index.html") return FichierServi{"<head></head></head>" + std::string(2000, ' '), "text/html"};
      if (chemin == "a.js") return FichierServi{"x", "text/javascript"};
      if (chemin == "assets/app-0123abcd.js")
        return FichierServi{std::string(3000, 'v'), "application/javascript; charset=utf-8"};
      return std::nullopt;
    };
    auto* runtime = new WifiRuntime(std::move(options));
    // The corpus names 127.0.0.1:47820; any other Host exercises the refusal.
    serveur_connexions(*runtime).admettre_hotes(hotes_admis("192.168.1.23", 47820));
    return runtime;
  }();
  return *r;
}

void verifier(const std::string& sortie) {
  if (sortie.empty()) return;
  if (sortie.rfind("HTTP/1.1 ", 0) != 0) std::abort();
  int statut = std::atoi(sortie.c_str() + 9);
  switch (statut) {
    case 200:
    case 204:
    case 400:
    case 401:
    case 403:
    case 404:
    case 405:
    case 409:
    case 413:
    case 421:
    case 429:
    case 431:
      break;
    default:
      std::abort();
  }
  std::size_t fin = sortie.find("\r\n\r\n");
  if (fin == std::string::npos) std::abort();
  std::string_view tete(sortie.data(), fin);
  std::size_t longueur = tete.find("\r\nContent-Length: ");
  if (longueur == std::string_view::npos ||
      std::strtoull(sortie.c_str() + longueur + 18, nullptr, 10) != sortie.size() - fin - 4)
    std::abort();
  if (tete.find("Content-Type: application/json") != std::string_view::npos &&
      !json::accept(sortie.begin() + static_cast<std::ptrdiff_t>(fin + 4), sortie.end()))
    std::abort();
}

// One connection: the request in chunks, then our side closed, then the whole answer.
std::string echanger(ServeurHttp& serveur, std::string_view requete, std::uint32_t& graine, std::uint32_t adresse) {
  int paire[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, paire) != 0) std::abort();
  if (!plateforme::rendre_non_bloquant(paire[1])) std::abort();
  timeval attente{5, 0};
  ::setsockopt(paire[0], SOL_SOCKET, SO_RCVTIMEO, &attente, sizeof attente);
  ::setsockopt(paire[0], SOL_SOCKET, SO_SNDTIMEO, &attente, sizeof attente);
  serveur.adopter(paire[1], adresse);
  while (!requete.empty()) {
    graine = graine * 1103515245u + 12345u;
    std::size_t morceau = std::min<std::size_t>(requete.size(), (graine >> 16) % 256 + 1);
    // An early answer may close the server's side: the rest is not sent.
    if (::send(paire[0], requete.data(), morceau, MSG_NOSIGNAL) <= 0) break;
    requete.remove_prefix(morceau);
    // The server often reads between two chunks.
    if ((graine >> 8) % 4 == 0) sched_yield();
  }
  ::shutdown(paire[0], SHUT_WR);
  std::string sortie;
  char tampon[65536];
  ssize_t n;
  while ((n = ::recv(paire[0], tampon, sizeof tampon, 0)) > 0) sortie.append(tampon, static_cast<std::size_t>(n));
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) std::abort();  // the server never answered nor closed
  ::close(paire[0]);
  return sortie;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  if (taille < 2) return 0;
  std::uint32_t graine = donnees[0];
  static constexpr std::uint32_t kAdresses[] = {0x7F000001, 0x7F000002, 0xC0A80117, 0};
  std::uint32_t adresse = kAdresses[donnees[1] % 4];
  std::string_view reste(reinterpret_cast<const char*>(donnees + 2), taille - 2);
  WifiRuntime& r = runtime();
  {
    std::lock_guard verrou(r.verrou);
    r.etat = modele();
  }
  for (int i = 0; i < 3 && !reste.empty(); ++i) {
    std::size_t separation = reste.find("\n--\n");
    std::string_view une = reste.substr(0, separation);
    reste = separation == std::string_view::npos ? std::string_view() : reste.substr(separation + 4);
    verifier(echanger(*r.serveur, une, graine, adresse));
  }
  return 0;
}
