#pragma once
// The server's connections: one thread waits on the listener and on every connection
// that is reading its request or writing a long answer; a fixed pool of threads routes
// complete requests and writes their answers. No thread ever waits on one peer, so a slow
// or silent device holds one connection slot for a bounded time and nothing else; and each
// client address holds a few slots at most, so one device cannot take everyone's.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/http/limites_connexion.h"
#include "server/http/plateforme.h"
#include "server/http/transport.h"

namespace velmor {

// What the server asks of the application above it.
struct Gestionnaire {
  // On the head alone, in the waiting thread: the largest body its route takes (0: none).
  // A longer announced body is refused with 413 before any of it is kept.
  std::function<std::size_t(const Requete& tete)> corps_max;
  // Whether the body is read only once refus_avant_corps has passed its head.
  std::function<bool(const Requete& tete)> verifier_avant_corps;
  // In the pool: a refusal on the head, before the body is read.
  std::function<std::optional<ReponseHttp>(const Requete& tete)> refus_avant_corps;
  // In the pool: the answer to a whole request.
  std::function<ReponseHttp(const Requete& requete)> repondre;
  // The answer to what the connection layer refuses itself: a malformed or oversized
  // request, a Host that is not the server's (its status and French text).
  std::function<ReponseHttp(const Erreur& erreur)> refuser;
};

class ServeurHttp {
 public:
  // Starts the threads; they live until destruction, across stops and starts.
  ServeurHttp(LimitesConnexions limites, Gestionnaire gestionnaire);
  // Cuts open connections short and waits for every thread.
  ~ServeurHttp();
  ServeurHttp(const ServeurHttp&) = delete;
  ServeurHttp& operator=(const ServeurHttp&) = delete;

  // Starts accepting on a non-blocking listener, which the server then owns.
  void ecouter(plateforme::Socket ecoute);
  // The Host values answered (see hotes_admis); any other gets 421 and nothing else runs.
  // None at first: set them before serving.
  void admettre_hotes(std::vector<std::string> hotes);
  // Closes the listener and returns once it is closed. Connections already accepted finish.
  void fermer_ecoute();
  // Serves a connection accepted elsewhere (a socket pair in the fuzzer), as if from
  // `adresse`; the server then owns the socket.
  void adopter(plateforme::Socket socket, std::uint32_t adresse);
  // Connections accepted and not yet closed.
  std::size_t ouvertes() const { return ouvertes_.load(); }

 private:
  using Instant = std::chrono::steady_clock::time_point;
  struct Connexion;
  enum class Lu { EnCours, Complete, Verifier, Abandon };
  enum class Envoi { Fini, Attendre };

  void boucle();
  void tour(std::span<plateforme::Scrutateur::Evenement> evenements);
  void executer_commandes(bool& arret);
  void lacher_ecoute();
  void accepter(Instant maintenant);
  void admettre(plateforme::Socket socket, std::uint32_t adresse, Instant maintenant);
  bool evincer_pour(std::uint32_t adresse);
  void liberer(std::uint32_t adresse);
  void suivre(std::unique_ptr<Connexion> connexion);
  void confier(std::unique_ptr<Connexion> connexion);
  void rendre(std::unique_ptr<Connexion> connexion);
  Instant expirer(Instant maintenant);
  Lu lire(Connexion& connexion, Instant maintenant);
  Lu refuser(Connexion& connexion, const Erreur& erreur);
  Lu vidanger(Connexion& connexion);
  bool preparer_envoi(Connexion& connexion);
  Envoi envoyer(Connexion& connexion);
  void travailler();
  void traiter(std::unique_ptr<Connexion> connexion);

  const LimitesConnexions limites_;
  const Gestionnaire gestionnaire_;
  plateforme::Scrutateur scrutateur_;

  // Owned by the waiting thread.
  plateforme::Socket ecoute_ = plateforme::kSocketInvalide;
  std::optional<Instant> pause_ecoute_;  // the listener is not watched until then
  std::unordered_map<std::uint64_t, std::unique_ptr<Connexion>> suivies_;
  std::uint64_t prochaine_cle_ = 1;
  Instant prochaine_echeance_ = Instant::max();

  // Accepted and not yet closed, wherever they are, in all and by client address.
  std::atomic<std::size_t> ouvertes_{0};
  std::mutex adresses_verrou_;
  std::unordered_map<std::uint32_t, std::size_t> par_adresse_;

  std::mutex hotes_verrou_;
  std::shared_ptr<const std::vector<std::string>> hotes_ = std::make_shared<const std::vector<std::string>>();

  // Requests to the waiting thread.
  std::mutex commandes_verrou_;
  std::condition_variable ecoute_fermee_;
  plateforme::Socket nouvelle_ecoute_ = plateforme::kSocketInvalide;
  bool fermeture_demandee_ = false;
  bool ecoute_ouverte_ = false;
  bool arret_ = false;
  std::vector<std::unique_ptr<Connexion>> retours_;  // back from the pool
  std::vector<std::pair<plateforme::Socket, std::uint32_t>> adoptees_;

  // Complete requests for the pool.
  std::mutex file_verrou_;
  std::condition_variable travail_;
  std::deque<std::unique_ptr<Connexion>> file_;
  bool arret_travail_ = false;

  std::vector<std::thread> travailleurs_;
  std::thread attente_;
};

}  // namespace velmor
