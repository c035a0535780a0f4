#include "server/http/serveur_http.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <tuple>

#include "commun/signaler.h"

namespace velmor {

namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t kCleEcoute = 0;
constexpr auto kPauseErreurAcceptation = std::chrono::milliseconds(kPauseErreurAcceptationMs);
constexpr auto kVidangeMax = std::chrono::milliseconds(kVidangeMaxMs);

std::size_t nombre_travailleurs() {
  // Handlers share one mutex; a few threads keep the files and the queue moving.
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 4);
}

}  // namespace

struct ServeurHttp::Connexion {
  // Where it is: reading its request, in the pool for a check of its head, holding an
  // answer back, writing it, or reading what the client still sends after an early answer.
  enum class Phase { Lecture, Verification, Differee, Ecriture, Vidange };

  Connexion(plateforme::Socket s, std::uint32_t a, ServeurHttp& srv) : socket(s), adresse(a), serveur(srv) {}
  ~Connexion() {
    plateforme::fermer(socket);
    serveur.liberer(adresse);
  }
  Connexion(const Connexion&) = delete;
  Connexion& operator=(const Connexion&) = delete;

  plateforme::Socket socket;
  std::uint32_t adresse;
  ServeurHttp& serveur;
  std::uint64_t cle = 0;
  Phase phase = Phase::Lecture;
  LecteurRequete lecteur;
  std::size_t corps_max = 0;  // the route's, once its head is read
  Instant limite_requete{};   // head and body
  Instant limite_activite{};  // last progress + the socket time-out
  Instant limite_reponse{};   // the whole answer, at the minimum rate
  Instant pas_avant{};        // a held-back answer leaves then
  // The answer once routed, and how much of it is written.
  ReponseHttp reponse;
  bool reponse_prete = false;  // refused on its head alone
  bool corps_restant = false;  // answered before the whole body was read
  std::string tete;
  bool corps_dans_tete = false;
  std::size_t envoye = 0;

  Instant limite() const {
    switch (phase) {
      case Phase::Lecture:
        return std::min(limite_requete, limite_activite);
      case Phase::Ecriture:
        return std::min(limite_reponse, limite_activite);
      case Phase::Differee:
        return pas_avant;
      default:
        return limite_activite;
    }
  }
};

ServeurHttp::ServeurHttp(LimitesConnexions limites, Gestionnaire gestionnaire)
    : limites_(limites), gestionnaire_(std::move(gestionnaire)) {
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
  for (auto [socket, adresse] : adoptees_) plateforme::fermer(socket);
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

void ServeurHttp::admettre_hotes(std::vector<std::string> hotes) {
  auto partages = std::make_shared<const std::vector<std::string>>(std::move(hotes));
  std::lock_guard garde(hotes_verrou_);
  hotes_ = std::move(partages);
}

void ServeurHttp::fermer_ecoute() {
  std::unique_lock garde(commandes_verrou_);
  if (!ecoute_ouverte_) return;
  fermeture_demandee_ = true;
  scrutateur_.reveiller();
  ecoute_fermee_.wait(garde, [this] { return !ecoute_ouverte_; });
}

void ServeurHttp::adopter(plateforme::Socket socket, std::uint32_t adresse) {
  {
    std::lock_guard garde(commandes_verrou_);
    adoptees_.emplace_back(socket, adresse);
  }
  scrutateur_.reveiller();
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
  std::vector<std::pair<plateforme::Socket, std::uint32_t>> adoptees;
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
    adoptees.swap(adoptees_);
  }
  Instant maintenant = std::chrono::steady_clock::now();
  for (auto [socket, adresse] : adoptees) admettre(socket, adresse, maintenant);
  for (auto& c : retours) suivre(std::move(c));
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
    Lu lu = c.phase == Connexion::Phase::Ecriture ? Lu::Complete
            : c.phase == Connexion::Phase::Vidange ? vidanger(c)
                                                   : lire(c, maintenant);
    if (lu == Lu::EnCours) continue;
    std::unique_ptr<Connexion> prise = std::move(it->second);
    suivies_.erase(it);
    scrutateur_.retirer(prise->socket);
    if (lu == Lu::Verifier) prise->phase = Connexion::Phase::Verification;
    if (lu != Lu::Abandon) confier(std::move(prise));
  }
}

void ServeurHttp::accepter(Instant maintenant) {
  for (int i = 0; i < kAcceptationsParTour; ++i) {
    Resultat<plateforme::Acceptee> acceptee = plateforme::accepter(ecoute_);
    if (!acceptee) {
      scrutateur_.modifier(ecoute_, kCleEcoute, false, false);
      pause_ecoute_ = maintenant + kPauseErreurAcceptation;
      return;
    }
    if (acceptee->socket == plateforme::kSocketInvalide) return;
    admettre(acceptee->socket, acceptee->adresse, maintenant);
  }
}

void ServeurHttp::admettre(plateforme::Socket s, std::uint32_t adresse, Instant maintenant) {
  // What is held stays bounded: past its address's share a connection is closed at once;
  // past the total it takes a slot from the address holding the most, or is closed.
  std::size_t siennes;
  {
    std::lock_guard garde(adresses_verrou_);
    auto it = par_adresse_.find(adresse);
    siennes = it == par_adresse_.end() ? 0 : it->second;
  }
  if (siennes >= limites_.par_adresse ||
      (ouvertes_.load() >= limites_.max && !evincer_pour(adresse))) {
    plateforme::fermer(s);
    return;
  }
  {
    std::lock_guard garde(adresses_verrou_);
    ++par_adresse_[adresse];
  }
  ++ouvertes_;
  auto c = std::make_unique<Connexion>(s, adresse, *this);
  c->limite_requete = maintenant + std::chrono::milliseconds(limites_.delai_requete_ms);
  c->limite_activite = maintenant + std::chrono::milliseconds(limites_.delai_socket_ms);
  // The request has often arrived with the connection: no need to wait for it.
  Lu lu = lire(*c, maintenant);
  if (lu == Lu::Verifier) c->phase = Connexion::Phase::Verification;
  if (lu == Lu::Complete || lu == Lu::Verifier)
    confier(std::move(c));
  else if (lu == Lu::EnCours)
    suivre(std::move(c));
}

bool ServeurHttp::evincer_pour(std::uint32_t adresse) {
  std::uint32_t pleine = 0;
  std::size_t plus = 0, siennes = 0;
  {
    std::lock_guard garde(adresses_verrou_);
    for (auto [a, n] : par_adresse_) {
      if (a == adresse) siennes = n;
      if (n > plus) std::tie(pleine, plus) = std::make_pair(a, n);
    }
  }
  // Only from an address that holds more than the newcomer's would then.
  if (plus <= siennes + 1) return false;
  auto victime = suivies_.end();
  for (auto it = suivies_.begin(); it != suivies_.end(); ++it) {
    const Connexion& c = *it->second;
    // Keys grow with time: the smallest is the oldest.
    if (c.adresse == pleine && c.phase == Connexion::Phase::Lecture &&
        (victime == suivies_.end() || c.cle < victime->second->cle))
      victime = it;
  }
  if (victime == suivies_.end()) return false;
  scrutateur_.retirer(victime->second->socket);
  suivies_.erase(victime);
  return true;
}

void ServeurHttp::liberer(std::uint32_t adresse) {
  {
    std::lock_guard garde(adresses_verrou_);
    auto it = par_adresse_.find(adresse);
    if (it != par_adresse_.end() && --it->second == 0) par_adresse_.erase(it);
  }
  --ouvertes_;
}

void ServeurHttp::suivre(std::unique_ptr<Connexion> c) {
  using Phase = Connexion::Phase;
  Instant maintenant = std::chrono::steady_clock::now();
  if (c->phase != Phase::Differee)
    c->limite_activite = maintenant + std::chrono::milliseconds(limites_.delai_socket_ms);
  if (c->phase == Phase::Vidange) c->limite_activite = maintenant + kVidangeMax;
  c->cle = prochaine_cle_++;
  // A held-back answer waits for its time only, not for the socket.
  bool lecture = c->phase == Phase::Lecture || c->phase == Phase::Vidange;
  bool ecriture = c->phase == Phase::Ecriture;
  if ((lecture || ecriture) && !scrutateur_.ajouter(c->socket, c->cle, lecture, ecriture)) return;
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
  for (auto& c : echues) {
    using Phase = Connexion::Phase;
    // A held-back answer leaves now.
    if (c->phase == Phase::Differee) {
      c->phase = Phase::Ecriture;
      confier(std::move(c));
      continue;
    }
    // Out of time: a head without end is dropped; a body cut short is refused.
    if (c->phase == Phase::Lecture && c->lecteur.terminer() == LecteurRequete::Etat::Refus) {
      refuser(*c, c->lecteur.refus());
      confier(std::move(c));
    }
  }
  return prochaine;
}

ServeurHttp::Lu ServeurHttp::lire(Connexion& c, Instant maintenant) {
  using Etat = LecteurRequete::Etat;
  char bloc[kTailleLecture];
  for (int i = 0; i < kLecturesParTour; ++i) {
    std::ptrdiff_t n = plateforme::recevoir(c.socket, bloc, sizeof bloc);
    if (n == plateforme::kBloquerait) return Lu::EnCours;
    Etat etat = n > 0 ? c.lecteur.ajouter(std::string_view(bloc, static_cast<std::size_t>(n))) : c.lecteur.terminer();
    if (etat == Etat::Tete) {
      // The head alone may settle it: nothing of the body is kept before the Host, the
      // route's limit and, for a change, its session are checked.
      const Requete& tete = c.lecteur.tete();
      std::shared_ptr<const std::vector<std::string>> hotes;
      {
        std::lock_guard garde(hotes_verrou_);
        hotes = hotes_;
      }
      // Another name that resolves here (DNS rebinding) carries another Host.
      if (!hote_admis(tete.hote, *hotes)) return refuser(c, Erreur{"Adresse non reconnue par ce serveur.", 421});
      c.corps_max = std::min(gestionnaire_.corps_max(tete), kCorpsMax);
      if (tete.longueur_contenu <= c.corps_max && gestionnaire_.verifier_avant_corps(tete)) return Lu::Verifier;
      etat = c.lecteur.lire_corps(c.corps_max);
    }
    if (etat == Etat::Refus) return refuser(c, c.lecteur.refus());
    if (etat == Etat::Abandon) return Lu::Abandon;
    if (etat == Etat::Complete) return Lu::Complete;
    c.limite_activite = maintenant + std::chrono::milliseconds(limites_.delai_socket_ms);
  }
  return Lu::EnCours;
}

ServeurHttp::Lu ServeurHttp::refuser(Connexion& c, const Erreur& erreur) {
  c.reponse = gestionnaire_.refuser(erreur);
  c.reponse_prete = true;
  // The client may still be sending: what it sends is read and dropped after the answer,
  // so that closing does not reset the connection before the answer is read.
  c.corps_restant = true;
  return Lu::Complete;
}

ServeurHttp::Lu ServeurHttp::vidanger(Connexion& c) {
  char bloc[kTailleLecture];
  for (int i = 0; i < kLecturesParTour; ++i) {
    std::ptrdiff_t n = plateforme::recevoir(c.socket, bloc, sizeof bloc);
    if (n == plateforme::kBloquerait) return Lu::EnCours;
    if (n <= 0) return Lu::Abandon;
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

void ServeurHttp::rendre(std::unique_ptr<Connexion> c) {
  {
    std::lock_guard garde(commandes_verrou_);
    retours_.push_back(std::move(c));
  }
  scrutateur_.reveiller();
}

bool ServeurHttp::preparer_envoi(Connexion& c) {
  c.corps_dans_tete = tete_reponse(c.reponse, c.tete);
  Instant maintenant = std::chrono::steady_clock::now();
  std::size_t debit = std::max<std::size_t>(limites_.debit_min_octets_s, 1);
  auto transfert = std::chrono::milliseconds((c.tete.size() + c.reponse.taille()) * 1000 / debit);
  c.limite_reponse = maintenant + std::chrono::milliseconds(limites_.delai_requete_ms) + transfert;
  // A small answer leaves in one write, where Nagle never holds anything back.
  if (!c.corps_dans_tete) plateforme::sans_attente_d_envoi(c.socket);
  if (c.reponse.differe_ms <= 0) {
    c.phase = Connexion::Phase::Ecriture;
    return true;
  }
  c.phase = Connexion::Phase::Differee;
  c.pas_avant = maintenant + std::chrono::milliseconds(c.reponse.differe_ms);
  c.limite_reponse += std::chrono::milliseconds(c.reponse.differe_ms);
  return false;
}

void ServeurHttp::traiter(std::unique_ptr<Connexion> c) {
  using Phase = Connexion::Phase;
  if (c->phase == Phase::Verification) {
    auto refus = gestionnaire_.refus_avant_corps(c->lecteur.tete());
    if (refus) {
      c->reponse = std::move(*refus);
      c->reponse_prete = true;
      c->corps_restant = true;
    } else if (auto etat = c->lecteur.lire_corps(c->corps_max); etat == LecteurRequete::Etat::Refus) {
      refuser(*c, c->lecteur.refus());
    } else if (etat != LecteurRequete::Etat::Complete) {
      // The body is still on its way.
      c->phase = Phase::Lecture;
      rendre(std::move(c));
      return;
    }
    c->phase = Phase::Lecture;
  }
  if (c->phase == Phase::Lecture) {
    if (!c->reponse_prete) {
      Requete requete = c->lecteur.prendre();
      requete.adresse_client = c->adresse;
      c->reponse = gestionnaire_.repondre(requete);
    }
    if (!preparer_envoi(*c)) return rendre(std::move(c));
  }
  if (envoyer(*c) == Envoi::Attendre) return rendre(std::move(c));
  if (c->corps_restant && c->envoye > 0) {
    // The client may still be sending the body: closing now would reset the connection and
    // could drop the answer before it is read. End our side and read the rest for a while.
    plateforme::fermer_envoi(c->socket);
    c->phase = Phase::Vidange;
    rendre(std::move(c));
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
      traiter(std::move(c));
    } catch (...) {
      // Out of memory while answering: this connection ends, the server goes on.
      signaler_exception();
    }
  }
}

}  // namespace velmor
