#include "server/serveur_http.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "server/routage.h"
#include "server/signaler.h"

namespace velmor {

namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t kCleEcoute = 0;
// Pause of the listener after an accept error other than "none waiting" (no descriptor
// left, for instance), so that the error is not retried in a busy loop.
constexpr auto kPauseErreurAcceptation = 60ms;
// Reads and accepts per turn for one connection or the listener, so each gets its share.
constexpr int kLecturesParTour = 16;
constexpr int kAcceptationsParTour = 64;

std::size_t nombre_travailleurs() {
  // Handlers share one mutex; a few threads keep the files and the queue moving.
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 4);
}

}  // namespace

struct ServeurHttp::Connexion {
  Connexion(plateforme::Socket s, std::atomic<std::size_t>& compteur) : socket(s), ouvertes(compteur) {}
  ~Connexion() {
    plateforme::fermer(socket);
    --ouvertes;
  }
  Connexion(const Connexion&) = delete;
  Connexion& operator=(const Connexion&) = delete;

  plateforme::Socket socket;
  std::atomic<std::size_t>& ouvertes;
  std::uint64_t cle = 0;
  bool ecriture = false;  // writing the answer, else reading the request
  LecteurRequete lecteur;
  Instant limite_requete{};   // head and body
  Instant limite_activite{};  // last progress + the socket time-out
  // The answer once routed, and how much of it is written.
  ReponseHttp reponse;
  std::string tete;
  bool corps_dans_tete = false;
  std::size_t envoye = 0;

  Instant limite() const { return ecriture ? limite_activite : std::min(limite_requete, limite_activite); }
};

ServeurHttp::ServeurHttp(WifiRuntime& runtime) : runtime_(runtime) {
  std::size_t n = nombre_travailleurs();
  try {
    for (std::size_t i = 0; i < n; ++i) travailleurs_.emplace_back(&ServeurHttp::travailler, this);
    attente_ = std::thread(&ServeurHttp::boucle, this);
  } catch (...) {
    {
      std::lock_guard garde(file_verrou_);
      arret_travail_ = true;
    }
    travail_.notify_all();
    for (auto& t : travailleurs_) t.join();
    throw;
  }
}

ServeurHttp::~ServeurHttp() {
  // The pool first: a thread that finishes its request may still hand an answer back.
  {
    std::lock_guard garde(file_verrou_);
    arret_travail_ = true;
  }
  travail_.notify_all();
  for (auto& t : travailleurs_) t.join();
  {
    std::lock_guard garde(commandes_verrou_);
    arret_ = true;
  }
  scrutateur_.reveiller();
  attente_.join();
  // Alone now: whatever is left is closed without answer.
  plateforme::fermer(nouvelle_ecoute_);
  plateforme::fermer(ecoute_);
  suivies_.clear();
  retours_.clear();
  file_.clear();
}

void ServeurHttp::ecouter(plateforme::Socket ecoute) {
  {
    std::lock_guard garde(commandes_verrou_);
    plateforme::fermer(nouvelle_ecoute_);
    nouvelle_ecoute_ = ecoute;
    ecoute_ouverte_ = true;
  }
  scrutateur_.reveiller();
}

void ServeurHttp::fermer_ecoute() {
  std::unique_lock garde(commandes_verrou_);
  if (!ecoute_ouverte_) return;
  fermeture_demandee_ = true;
  scrutateur_.reveiller();
  ecoute_fermee_.wait(garde, [this] { return !ecoute_ouverte_; });
}

void ServeurHttp::lacher_ecoute() {
  if (ecoute_ != plateforme::kSocketInvalide) {
    scrutateur_.retirer(ecoute_);
    plateforme::fermer(ecoute_);
    ecoute_ = plateforme::kSocketInvalide;
  }
  pause_ecoute_.reset();
}

void ServeurHttp::executer_commandes(bool& arret) {
  std::vector<std::unique_ptr<Connexion>> retours;
  {
    std::lock_guard garde(commandes_verrou_);
    arret = arret_;
    if (fermeture_demandee_) {
      lacher_ecoute();
      plateforme::fermer(std::exchange(nouvelle_ecoute_, plateforme::kSocketInvalide));
      fermeture_demandee_ = false;
      ecoute_ouverte_ = false;
      ecoute_fermee_.notify_all();
    }
    if (nouvelle_ecoute_ != plateforme::kSocketInvalide) {
      lacher_ecoute();
      ecoute_ = std::exchange(nouvelle_ecoute_, plateforme::kSocketInvalide);
      // Refused: tried again after a pause.
      if (!scrutateur_.ajouter(ecoute_, kCleEcoute, true, false))
        pause_ecoute_ = std::chrono::steady_clock::now() + kPauseErreurAcceptation;
    }
    retours.swap(retours_);
  }
  for (auto& c : retours) suivre(std::move(c), true);
}

void ServeurHttp::boucle() {
  std::array<plateforme::Scrutateur::Evenement, 64> evenements;
  bool arret = false;
  while (true) {
    executer_commandes(arret);
    if (arret) return;
    try {
      tour(evenements);
    } catch (...) {
      // Out of memory: the connection at hand is lost, the server goes on.
      signaler_exception();
    }
  }
}

void ServeurHttp::tour(std::span<plateforme::Scrutateur::Evenement> evenements) {
  Instant maintenant = std::chrono::steady_clock::now();
  if (maintenant >= prochaine_echeance_) prochaine_echeance_ = expirer(maintenant);
  // The listener comes back after its pause.
  if (pause_ecoute_ && maintenant >= *pause_ecoute_) {
    pause_ecoute_.reset();
    if (!scrutateur_.modifier(ecoute_, kCleEcoute, true, false) &&
        !scrutateur_.ajouter(ecoute_, kCleEcoute, true, false))
      pause_ecoute_ = maintenant + kPauseErreurAcceptation;
  }
  Instant reveil = prochaine_echeance_;
  if (pause_ecoute_) reveil = std::min(reveil, *pause_ecoute_);
  int delai = -1;
  if (reveil != Instant::max()) {
    auto reste = std::chrono::ceil<std::chrono::milliseconds>(reveil - maintenant).count();
    delai = static_cast<int>(std::clamp<std::int64_t>(reste, 0, 60000));
  }

  std::size_t n = scrutateur_.attendre(evenements, delai);
  maintenant = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < n; ++i) {
    const auto& ev = evenements[i];
    if (ev.cle == kCleEcoute) {
      if (ecoute_ != plateforme::kSocketInvalide) accepter(maintenant);
      continue;
    }
    auto it = suivies_.find(ev.cle);
    if (it == suivies_.end()) continue;
    Connexion& c = *it->second;
    // Writable again: the pool writes the next part, so copying large answers never holds
    // up this thread.
    Lu lu = c.ecriture ? Lu::Complete : lire(c, maintenant);
    if (lu == Lu::EnCours) continue;
    std::unique_ptr<Connexion> prise = std::move(it->second);
    suivies_.erase(it);
    scrutateur_.retirer(prise->socket);
    if (lu == Lu::Complete) confier(std::move(prise));
  }
}

void ServeurHttp::accepter(Instant maintenant) {
  for (int i = 0; i < kAcceptationsParTour; ++i) {
    int erreur = 0;
    std::uint32_t adresse = 0;
    plateforme::Socket s = plateforme::accepter(ecoute_, erreur, adresse);
    if (s == plateforme::kSocketInvalide) {
      if (erreur != 0) {
        scrutateur_.modifier(ecoute_, kCleEcoute, false, false);
        pause_ecoute_ = maintenant + kPauseErreurAcceptation;
      }
      return;
    }
    // Past the cap a connection is closed at once: what is held stays bounded.
    if (ouvertes_.load() >= runtime_.options.connexions_max) {
      plateforme::fermer(s);
      continue;
    }
    ++ouvertes_;
    auto c = std::make_unique<Connexion>(s, ouvertes_);
    c->limite_requete = maintenant + std::chrono::milliseconds(runtime_.options.delai_requete_ms);
    c->limite_activite = maintenant + std::chrono::milliseconds(runtime_.options.delai_socket_ms);
    // The request has often arrived with the connection: no need to wait for it.
    Lu lu = lire(*c, maintenant);
    if (lu == Lu::Complete)
      confier(std::move(c));
    else if (lu == Lu::EnCours)
      suivre(std::move(c), false);
  }
}

void ServeurHttp::suivre(std::unique_ptr<Connexion> c, bool ecriture) {
  c->ecriture = ecriture;
  if (ecriture)
    c->limite_activite = std::chrono::steady_clock::now() + std::chrono::milliseconds(runtime_.options.delai_socket_ms);
  c->cle = prochaine_cle_++;
  if (!scrutateur_.ajouter(c->socket, c->cle, !ecriture, ecriture)) return;  // closed by c's end
  prochaine_echeance_ = std::min(prochaine_echeance_, c->limite());
  std::uint64_t cle = c->cle;
  suivies_.emplace(cle, std::move(c));
}

ServeurHttp::Instant ServeurHttp::expirer(Instant maintenant) {
  Instant prochaine = Instant::max();
  std::vector<std::unique_ptr<Connexion>> echues;
  for (auto it = suivies_.begin(); it != suivies_.end();) {
    Instant limite = it->second->limite();
    if (limite > maintenant) {
      prochaine = std::min(prochaine, limite);
      ++it;
      continue;
    }
    scrutateur_.retirer(it->second->socket);
    echues.push_back(std::move(it->second));
    it = suivies_.erase(it);
  }
  // Out of time: a head without end is dropped; a body goes on with what arrived.
  for (auto& c : echues)
    if (!c->ecriture && c->lecteur.terminer() == LecteurRequete::Etat::Complete) confier(std::move(c));
  return prochaine;
}

ServeurHttp::Lu ServeurHttp::lire(Connexion& c, Instant maintenant) {
  char bloc[kTailleLecture];
  for (int i = 0; i < kLecturesParTour; ++i) {
    std::ptrdiff_t n = plateforme::recevoir(c.socket, bloc, sizeof bloc);
    if (n == plateforme::kBloquerait) return Lu::EnCours;
    LecteurRequete::Etat etat =
        n > 0 ? c.lecteur.ajouter(std::string_view(bloc, static_cast<std::size_t>(n))) : c.lecteur.terminer();
    if (etat == LecteurRequete::Etat::Complete) return Lu::Complete;
    if (etat == LecteurRequete::Etat::Abandon) return Lu::Abandon;
    c.limite_activite = maintenant + std::chrono::milliseconds(runtime_.options.delai_socket_ms);
  }
  return Lu::EnCours;
}

void ServeurHttp::confier(std::unique_ptr<Connexion> c) {
  {
    std::lock_guard garde(file_verrou_);
    file_.push_back(std::move(c));
  }
  travail_.notify_one();
}

ServeurHttp::Envoi ServeurHttp::envoyer(Connexion& c) {
  while (true) {
    // What is left, in order, from the first byte not yet written.
    std::array<std::string_view, 16> morceaux;
    std::size_t nombre = 0, saut = c.envoye;
    auto ajouter = [&](std::string_view m) {
      if (saut >= m.size()) {
        saut -= m.size();
        return;
      }
      if (nombre < morceaux.size()) morceaux[nombre++] = m.substr(saut);
      saut = 0;
    };
    ajouter(c.tete);
    if (!c.corps_dans_tete) ajouter(c.reponse.corps);
    for (const auto& m : c.reponse.suite) ajouter(*m);
    if (nombre == 0) return Envoi::Fini;
    std::ptrdiff_t n = plateforme::envoyer(c.socket, std::span(morceaux.data(), nombre));
    if (n == plateforme::kBloquerait) return Envoi::Attendre;
    if (n <= 0) return Envoi::Fini;  // the peer is gone: nothing more to do
    c.envoye += static_cast<std::size_t>(n);
  }
}

void ServeurHttp::travailler() {
  while (true) {
    std::unique_ptr<Connexion> c;
    {
      std::unique_lock garde(file_verrou_);
      travail_.wait(garde, [this] { return !file_.empty() || arret_travail_; });
      if (arret_travail_) return;
      c = std::move(file_.front());
      file_.pop_front();
    }
    try {
      if (!c->ecriture) {
        Requete requete = c->lecteur.prendre();
        c->reponse = repondre(requete, runtime_);
        c->corps_dans_tete = tete_reponse(c->reponse, c->tete);
        // A small answer leaves in one write, where Nagle never holds anything back.
        if (!c->corps_dans_tete) plateforme::sans_attente_d_envoi(c->socket);
      }
      if (envoyer(*c) == Envoi::Fini) continue;
    } catch (...) {
      // Out of memory while answering: this connection ends, the server goes on.
      signaler_exception();
      continue;
    }
    {
      std::lock_guard garde(commandes_verrou_);
      retours_.push_back(std::move(c));
    }
    scrutateur_.reveiller();
  }
}

void lancer_boucle_acceptation(WifiRuntime& runtime, Ecoute ecoute) {
  if (!runtime.serveur) runtime.serveur = std::make_unique<ServeurHttp>(runtime);
  runtime.serveur->ecouter(ecoute.socket);
}

void arreter_boucle_acceptation(WifiRuntime& runtime) {
  runtime.actif.store(false);
  if (runtime.serveur) runtime.serveur->fermer_ecoute();
}

}  // namespace velmor
