#pragma once
// The page and the host commands on 127.0.0.1, for a host whose window is a browser's app
// window rather than a web view of its own (Windows until WebView2 can be had). Only our
// page may call a command: it holds the per-launch secret (handed over in the address
// fragment, which browsers never send), and the request names our exact Host and Origin,
// so other pages and sites on the machine get nothing, DNS rebinding included.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "commandes.h"
#include "pont.h"
#include "server/http/plateforme.h"
#include "server/http/requete.h"

namespace velmor {

// Fixed: the page's data belong to its origin, port included.
inline constexpr std::uint16_t kPortHoteLocal = 47810;

struct ConfigurationLocale {
  std::uint16_t port = kPortHoteLocal;
  std::string secret;
  const TableCommandes* commandes = nullptr;
};

// The bridge's script, a file of its own: the page's security policy runs no inline script.
inline constexpr std::string_view kCheminPont = "/hote/pont.js";

// A new per-launch secret (64 hex digits); empty when the system has no random source.
std::string nouveau_secret();

// The address the window opens: the page, with the secret in the fragment.
std::string adresse_page_locale(const ConfigurationLocale& configuration);

// Routes one request: the embedded page's files, and the commands. Never throws.
ReponseHttp repondre_local(const Requete& requete, const ConfigurationLocale& configuration);

// Serves `ecoute` (non-blocking, owned from now on) with one thread per connection in
// progress, so a slow command never holds up the others. Threads are kept and reused (a
// browser holds only a few connections) and joined at the end: a detached thread per
// connection was, about once in fifty runs under Wine, never run, leaving its request
// unanswered and the count of connections in progress stuck at shutdown.
class ServeurLocal {
 public:
  using Routeur = std::function<ReponseHttp(const Requete&)>;
  ServeurLocal(plateforme::Socket ecoute, Routeur routeur);
  // Stops accepting and waits for the connections in progress.
  ~ServeurLocal();
  ServeurLocal(const ServeurLocal&) = delete;
  ServeurLocal& operator=(const ServeurLocal&) = delete;

 private:
  void boucle();
  // Hands an accepted connection to a waiting thread, or to a new one while under the limit;
  // past it the connection is closed.
  void confier(plateforme::Socket connexion);
  void travailler();
  void servir(plateforme::Socket connexion);

  plateforme::Socket ecoute_;
  Routeur routeur_;
  plateforme::Scrutateur scrutateur_;
  std::atomic<bool> arret_{false};
  std::mutex verrou_;
  std::condition_variable travail_;
  std::deque<plateforme::Socket> file_;
  std::size_t en_attente_ = 0;  // threads waiting for a connection
  std::vector<std::thread> travailleurs_;
  std::thread boucle_;
};

}  // namespace velmor
