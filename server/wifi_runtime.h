#pragma once
// The one piece of host state the sharing commands and the server's threads share:
// the running flag and the sharing state behind its mutex.
//
// Create it once at start-up and keep it alive until the process ends; the destructor
// stops the server and waits for its threads (open connections are cut short).
//
//   velmor::OptionsWifi options;
//   options.ressources = [](std::string_view chemin) -> std::optional<velmor::FichierServi> {
//     auto r = velmor::trouver_ressource(chemin);
//     if (!r) return std::nullopt;
//     return velmor::FichierServi{std::move(r->octets), std::move(r->type_media)};
//   };
//   velmor::WifiRuntime runtime(std::move(options));

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include "server/wifi_state.h"

namespace velmor {

// A file served to devices: its bytes (decompressed) and its media type.
struct FichierServi {
  std::string octets;
  std::string type_media;
};

// Looks a page file up by its path from the page root ("index.html", "assets/x.js").
using SourceRessources = std::function<std::optional<FichierServi>(std::string_view chemin)>;

// Milliseconds since 1970-01-01 UTC.
using Horloge = std::function<std::int64_t()>;

std::int64_t horloge_systeme();

struct OptionsWifi {
  // The embedded copy of the page; empty means none (only the fallback folder serves).
  SourceRessources ressources;
  // Development fallback for files missing from the table, relative to the working
  // directory; empty disables it.
  std::filesystem::path dossier_secours = "../dist";
  // Empty: chemin_etat_par_defaut.
  CheminEtat chemin_etat;
  // Empty: horloge_systeme.
  Horloge horloge;
  // Address the listener binds; devices on the network need all addresses. When left at
  // "0.0.0.0", an IPv4 address in the environment variable VELMOR_WIFI_ECOUTE replaces it
  // (end-to-end tests keep the server on 127.0.0.1).
  std::string adresse_ecoute = "0.0.0.0";
  // Read and write time-out of each connection.
  int delai_socket_ms = 5000;
};

struct WifiRuntime {
  explicit WifiRuntime(OptionsWifi options = {});
  ~WifiRuntime();
  WifiRuntime(const WifiRuntime&) = delete;
  WifiRuntime& operator=(const WifiRuntime&) = delete;

  // True while the server accepts connections.
  std::atomic<bool> actif{false};
  // Guards `etat` for the whole of each command and each API request.
  std::mutex verrou;
  WifiState etat;

  const OptionsWifi options;

  std::int64_t maintenant() const;
  // Call with `verrou` held: the path depends on the package identifier.
  std::filesystem::path fichier_etat() const;

  // Server internals (transport.cpp). Each accepted connection gets a thread of its own;
  // a thread that has finished one waits a few seconds for the next instead of exiting,
  // since creating threads costs more than serving a small request.
  std::thread boucle_acceptation;
  struct Connexions {
    std::mutex verrou;
    std::condition_variable travail;  // idle threads wait here for a connection
    std::condition_variable fin;      // a connection closed or a thread ended
    std::set<int> sockets;            // accepted and not yet closed
    std::deque<int> en_attente;       // accepted, not yet taken by a thread
    int ecoute = -1;                  // the listener while it is open
    int inactifs = 0;
    int fils = 0;
    bool arret = false;
  } connexions;
};

}  // namespace velmor
