/*
 * Serves the page and the host bridge over loopback HTTP. repondre_local checks the Host header,
 * then routes the request: POST commands with a matching Origin and bearer secret, the bridge
 * script, or embedded files, with the script injected into HTML. ServeurLocal runs one accept
 * thread that queues sockets for worker threads, which it starts on demand up to
 * kConnexionsHoteMax. Each worker reads one request, passes it to the routeur and writes the reply
 * within one deadline per connection. verrou_ guards the queue, the idle count and the thread
 * list.
 */
#include "serveur_local.h"

#include <chrono>
#include <stdexcept>

#include "identite.h"
#include "limites_hote.h"
#include "pont.h"
#include "ressources/ressources.h"
#include "server/api_wifi.h"
#include "server/json_outils.h"
#include "server/http/transport.h"

namespace velmor {

namespace {

using namespace std::chrono_literals;


ReponseHttp texte(int statut, std::string corps) {
  return ReponseHttp{statut, "text/plain; charset=utf-8", std::move(corps)};
}

ReponseHttp refus_json(int statut, const std::string& message) {
  return ReponseHttp{statut, kTypeJson, json_texte({{"erreur", message}})};
}

// Leading slashes are dropped and an empty path becomes index.html, so `/` and `//index.html` give
// the same file. Any path containing `..` gets 404.
ReponseHttp fichier(std::string_view chemin) {
  while (!chemin.empty() && chemin.front() == '/') chemin.remove_prefix(1);
  if (chemin.empty()) chemin = page_initiale;
  if (chemin.find("..") != std::string_view::npos) return texte(404, "Not Found");
  auto ressource = trouver_ressource(chemin);
  if (!ressource) return texte(404, "Not Found");
  ReponseHttp reponse{200, std::move(ressource->type_media), std::move(ressource->octets)};
  if (reponse.type_media.starts_with("text/html")) {
    const std::size_t tete = reponse.corps.find("<head>");
    // First in the head, so it runs before the page's own (deferred) module scripts.
    const std::string script = "<script src=\"" + std::string(kCheminPont) + "\"></script>";
    // The bridge script tag goes right after `<head>` (6 is that tag's length). Without a
    // `<head>`, it goes at the very start of the document.
    reponse.corps.insert(tete == std::string::npos ? 0 : tete + 6, script);
    reponse.entetes.emplace_back("Content-Security-Policy", std::string(politique_securite));
  }
  // The page is never framed by another site.
  reponse.entetes.emplace_back("X-Frame-Options", "DENY");
  reponse.entetes.emplace_back("X-Content-Type-Options", "nosniff");
  return reponse;
}

}  // namespace

// When no token can be made, the secret is empty, and repondre_local then refuses every command.
std::string nouveau_secret() {
  Resultat<std::string> jeton = generer_jeton();
  return jeton ? std::move(*jeton) : std::string();
}

std::string adresse_page_locale(const ConfigurationLocale& configuration) {
  return "http://127.0.0.1:" + std::to_string(configuration.port) + "/#hote=" + configuration.secret;
}

ReponseHttp repondre_local(const Requete& requete, const ConfigurationLocale& configuration) {
  try {
    // Another name that resolves here (DNS rebinding) carries another Host.
    const std::string hote = "127.0.0.1:" + std::to_string(configuration.port);
    // The Host must match exactly, so `localhost:<port>` is refused as well.
    if (requete.hote != hote) return texte(403, "Forbidden");
    if (requete.chemin == kCheminCommandes) {
      if (requete.methode != "POST") return texte(405, "Method Not Allowed");
      // Browsers always send Origin with a POST; a page of another origin cannot hide its own.
      if (requete.origine != "http://" + hote || configuration.secret.empty() ||
          !egal_temps_constant(requete.jeton, configuration.secret) || configuration.commandes == nullptr) {
        return refus_json(403, "Commande refusée : cette page n'est pas celle de l'application");
      }
      const ReponsePont resultat = executer_message_pont(*configuration.commandes, requete.corps);
      if (!resultat.ok) return refus_json(400, resultat.texte);
      return ReponseHttp{200, kTypeJson, resultat.texte};
    }
    if (requete.methode == "GET" && requete.chemin == kCheminPont) {
      ReponseHttp pont{200, "text/javascript; charset=utf-8", script_pont(TransportPont::BoucleLocale)};
      pont.entetes.emplace_back("X-Content-Type-Options", "nosniff");
      return pont;
    }
    if (requete.methode == "GET") return fichier(requete.chemin);
    return texte(405, "Method Not Allowed");
  } catch (...) {
    // Any exception while routing becomes a 400 instead of leaving the worker.
    return texte(400, "Bad Request");
  }
}

namespace {

// Waits on one connection, with one deadline for the whole of it.
class AttenteConnexion {
 public:
  explicit AttenteConnexion(plateforme::Socket socket)
      : socket_(socket), limite_(std::chrono::steady_clock::now() + std::chrono::milliseconds(kDelaiConnexionHoteMs)) {
    scrutateur_.ajouter(socket_, 1, true, false);
  }
  ~AttenteConnexion() { scrutateur_.retirer(socket_); }

  // Bytes read (> 0), else 0: closed, failed or out of time.
  std::size_t lire(char* tampon, std::size_t taille) {
    while (true) {
      const std::ptrdiff_t n = plateforme::recevoir(socket_, tampon, taille);
      if (n >= 0) return static_cast<std::size_t>(n);
      // A negative result other than kEchec means the socket would block, so it waits for data and
      // retries. A 0 from recevoir (peer closed) is returned as is.
      if (n == plateforme::kEchec || !attendre(true)) return 0;
    }
  }

  bool ecrire(std::string_view octets) {
    while (!octets.empty()) {
      const std::string_view morceaux[] = {octets};
      const std::ptrdiff_t n = plateforme::envoyer(socket_, morceaux);
      if (n > 0) {
        octets.remove_prefix(static_cast<std::size_t>(n));
      } else if (n == plateforme::kEchec || !attendre(false)) {
        return false;
      }
    }
    return true;
  }

 private:
  bool attendre(bool lecture) {
    // Switches the watched direction before each wait: readable for lire, writable for ecrire.
    scrutateur_.modifier(socket_, 1, lecture, !lecture);
    // The remaining time is recomputed at each wait, so repeated partial reads cannot stretch the
    // deadline.
    const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(limite_ - std::chrono::steady_clock::now());
    if (reste.count() <= 0) return false;
    plateforme::Scrutateur::Evenement evenement[1];
    return scrutateur_.attendre(evenement, static_cast<int>(reste.count())) == 1;
  }

  plateforme::Socket socket_;
  plateforme::Scrutateur scrutateur_;
  std::chrono::steady_clock::time_point limite_;
};

}  // namespace

ServeurLocal::ServeurLocal(plateforme::Socket ecoute, Routeur routeur) : ecoute_(ecoute), routeur_(std::move(routeur)) {
  // The listener is registered before the thread starts, so the loop's first wait already watches
  // it.
  scrutateur_.ajouter(ecoute_, 0, true, false);
  boucle_ = std::thread(&ServeurLocal::boucle, this);
}

ServeurLocal::~ServeurLocal() {
  // Stop order: set arret_, wake the accept loop from its endless wait, and join it so nothing
  // more is queued. Only then is the listener closed.
  arret_ = true;
  scrutateur_.reveiller();
  boucle_.join();
  scrutateur_.retirer(ecoute_);
  plateforme::fermer(ecoute_);
  // Under the lock, so no thread misses the stop between its check and its wait.
  { std::lock_guard garde(verrou_); }
  travail_.notify_all();
  // Each thread serves what it holds and what is queued, then ends.
  for (auto& fil : travailleurs_) fil.join();
}

void ServeurLocal::boucle() {
  while (!arret_) {
    plateforme::Scrutateur::Evenement evenements[1];
    // After a readiness event, accepts until no socket comes back, so several pending connections
    // are all taken. A wait that returns no event loops back to check arret_.
    if (scrutateur_.attendre(evenements, -1) == 0) continue;
    while (!arret_) {
      const Resultat<plateforme::Acceptee> acceptee = plateforme::accepter(ecoute_);
      if (!acceptee || acceptee->socket == plateforme::kSocketInvalide) break;
      confier(acceptee->socket);
    }
  }
}

void ServeurLocal::confier(plateforme::Socket connexion) {
  std::lock_guard garde(verrou_);
  try {
    file_.push_back(connexion);
    // The queue is compared with the number of idle workers. Example: 2 idle and 1 queued means
    // one is woken; 3 queued with 2 idle means a new thread is started.
    if (file_.size() <= en_attente_) {
      travail_.notify_one();
      return;
    }
    if (travailleurs_.size() < kConnexionsHoteMax) {
      travailleurs_.emplace_back(&ServeurLocal::travailler, this);
      return;
    }
  } catch (...) {
  }
  // No thread for it: closed at once, as the browser retries.
  if (!file_.empty() && file_.back() == connexion) file_.pop_back();
  plateforme::fermer(connexion);
}

void ServeurLocal::travailler() {
  while (true) {
    plateforme::Socket connexion;
    {
      std::unique_lock garde(verrou_);
      // en_attente_ counts the workers blocked in wait, which is the number confier compares the
      // queue with.
      ++en_attente_;
      travail_.wait(garde, [this] { return arret_ || !file_.empty(); });
      --en_attente_;
      // After the stop, a worker keeps taking queued connections and returns only once the queue
      // is empty.
      if (file_.empty()) return;
      connexion = file_.front();
      file_.pop_front();
    }
    servir(connexion);
  }
}

void ServeurLocal::servir(plateforme::Socket connexion) {
  try {
    plateforme::sans_attente_d_envoi(connexion);
    AttenteConnexion attente(connexion);
    LecteurRequete lecteur;
    auto etat = LecteurRequete::Etat::EnCours;
    char bloc[kTailleLecture];
    while (etat == LecteurRequete::Etat::EnCours) {
      const std::size_t n = attente.lire(bloc, sizeof bloc);
      // A read of 0 (closed, failed or out of time) calls terminer, which settles the reader's
      // state and ends the loop.
      etat = n > 0 ? lecteur.ajouter(std::string_view(bloc, n)) : lecteur.terminer();
      // Only a command carries a body; a longer one, or one elsewhere, is refused unread.
      if (etat == LecteurRequete::Etat::Tete)
        etat = lecteur.lire_corps(lecteur.tete().chemin == kCheminCommandes ? kCorpsMax : 0);
    }
    // Left before a whole head: closed without answer.
    if (etat != LecteurRequete::Etat::Abandon) {
      // A complete request goes to the routeur. A refused one gets a JSON error with the reader's
      // status and message.
      const ReponseHttp reponse = etat == LecteurRequete::Etat::Complete
                                      ? routeur_(lecteur.prendre())
                                      : refus_json(lecteur.refus().statut, lecteur.refus().message);
      std::string tete;
      const bool entiere = tete_reponse(reponse, tete);
      // When tete_reponse returns true, only the head text is written. Otherwise the body follows,
      // then each piece of suite, stopping at the first failed write.
      if (attente.ecrire(tete) && !entiere && attente.ecrire(reponse.corps)) {
        for (const auto& morceau : reponse.suite)
          if (!attente.ecrire(*morceau)) break;
      }
    }
  } catch (...) {
  }
  // Closed on every path, including after an exception, so each connection serves one request.
  plateforme::fermer(connexion);
}

}  // namespace velmor
