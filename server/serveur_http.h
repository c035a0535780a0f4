#pragma once
// The server's connections: one thread waits on the listener and on every connection
// that is reading its request or writing a long answer; a fixed pool of threads routes
// complete requests and writes their answers. No thread ever waits on one peer, so a slow
// or silent device holds one connection slot for a bounded time and nothing else.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/plateforme.h"
#include "server/transport.h"

namespace velmor {

class ServeurHttp {
 public:
  // Starts the threads; they live until destruction, across stops and starts.
  explicit ServeurHttp(WifiRuntime& runtime);
  // Cuts open connections short and waits for every thread.
  ~ServeurHttp();
  ServeurHttp(const ServeurHttp&) = delete;
  ServeurHttp& operator=(const ServeurHttp&) = delete;

  // Starts accepting on a non-blocking listener, which the server then owns.
  void ecouter(plateforme::Socket ecoute);
  // Closes the listener and returns once it is closed. Connections already accepted finish.
  void fermer_ecoute();
  // Connections accepted and not yet closed.
  std::size_t ouvertes() const { return ouvertes_.load(); }

 private:
  using Instant = std::chrono::steady_clock::time_point;
  struct Connexion;
  enum class Lu { EnCours, Complete, Abandon };
  enum class Envoi { Fini, Attendre };

  void boucle();
  void tour(std::span<plateforme::Scrutateur::Evenement> evenements);
  void executer_commandes(bool& arret);
  void lacher_ecoute();
  void accepter(Instant maintenant);
  void suivre(std::unique_ptr<Connexion> connexion, bool ecriture);
  void confier(std::unique_ptr<Connexion> connexion);
  Instant expirer(Instant maintenant);
  Lu lire(Connexion& connexion, Instant maintenant);
  Envoi envoyer(Connexion& connexion);
  void travailler();

  WifiRuntime& runtime_;
  plateforme::Scrutateur scrutateur_;

  // Owned by the waiting thread.
  plateforme::Socket ecoute_ = plateforme::kSocketInvalide;
  std::optional<Instant> pause_ecoute_;  // the listener is not watched until then
  std::unordered_map<std::uint64_t, std::unique_ptr<Connexion>> suivies_;
  std::uint64_t prochaine_cle_ = 1;
  Instant prochaine_echeance_ = Instant::max();

  // Accepted and not yet closed, wherever they are.
  std::atomic<std::size_t> ouvertes_{0};

  // Requests to the waiting thread.
  std::mutex commandes_verrou_;
  std::condition_variable ecoute_fermee_;
  plateforme::Socket nouvelle_ecoute_ = plateforme::kSocketInvalide;
  bool fermeture_demandee_ = false;
  bool ecoute_ouverte_ = false;
  bool arret_ = false;
  std::vector<std::unique_ptr<Connexion>> retours_;  // answers left to write

  // Complete requests for the pool.
  std::mutex file_verrou_;
  std::condition_variable travail_;
  std::deque<std::unique_ptr<Connexion>> file_;
  bool arret_travail_ = false;

  std::vector<std::thread> travailleurs_;
  std::thread attente_;
};

// Starts serving `ecoute`; `actif` must already be true.
void lancer_boucle_acceptation(WifiRuntime& runtime, Ecoute ecoute);
// Clears `actif` and closes the listener; returns once it is closed.
void arreter_boucle_acceptation(WifiRuntime& runtime);

}  // namespace velmor
