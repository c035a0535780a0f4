/*
 * Serves the local HTTP endpoint over blocking POSIX sockets. ouvrir_ecoute binds the first free
 * port in a short range, and boucle_acceptation runs on its own thread, accepting connections and
 * queuing each descriptor in runtime.connexions. That queue feeds detached threads that start on
 * demand and end after sitting idle. Each connection carries one request: lire_requete reads it,
 * repondre routes it, ecrire_reponse writes the answer, and the socket is then closed. The queue,
 * the set of open sockets, the idle and live thread counts and the listener descriptor are all
 * shared under connexions.verrou.
 */
#include "server/transport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include "server/json_outils.h"
#include "server/routage.h"

namespace velmor {

namespace {

// Turns an errno value into the system's message, for the error strings of ouvrir_ecoute.
std::string texte_erreur(int code) { return std::system_category().message(code); }

// Flux over a blocking socket; both directions retry on EINTR and otherwise pass on the system
// call's outcome.
class FluxSocket : public Flux {
 public:
  explicit FluxSocket(int fd) : fd_(fd) {}
  // Returns recv's count: 0 when the peer has closed, negative on error or when the receive
  // time-out set by fixer_delais runs out.
  std::ptrdiff_t lire(char* tampon, std::size_t taille) override {
    while (true) {
      ssize_t n = ::recv(fd_, tampon, taille, 0);
      if (n < 0 && errno == EINTR) continue;
      return n;
    }
  }
  // Loops because send may write only part of the bytes; false on error or a zero write.
  // MSG_NOSIGNAL makes a closed peer an error rather than SIGPIPE, and MSG_MORE (when suite) lets
  // the kernel hold the segment for the bytes that follow.
  bool ecrire(std::string_view octets, bool suite) override {
    int drapeaux = MSG_NOSIGNAL | (suite ? MSG_MORE : 0);
    while (!octets.empty()) {
      ssize_t n = ::send(fd_, octets.data(), octets.size(), drapeaux);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      octets.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

 private:
  int fd_;
};

// Space, or any byte from tab to carriage return: tab, newline, vertical tab, form feed, carriage
// return.
bool blanc(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Only ASCII capitals change; every other byte is copied as is.
std::string minuscules_ascii(std::string_view texte) {
  std::string sortie(texte);
  for (char& c : sortie)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return sortie;
}

// Example: 2500 ms gives 2 s and 500000 µs. Set for both reading and sending, so a silent peer
// ends a blocking recv or send.
void fixer_delais(int fd, int delai_ms) {
  timeval tv{};
  tv.tv_sec = delai_ms / 1000;
  tv.tv_usec = (delai_ms % 1000) * 1000;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  // Whole answers are written at once; Nagle would only delay their last segment.
  int un = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &un, sizeof un);
}

// Returns the listening descriptor, or -1 with erreur set to errno, or to EINVAL when adresse is
// not a dotted IPv4 address; port 0 lets the system choose.
int lier(const std::string& adresse, std::uint16_t port, int& erreur) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    erreur = errno;
    return -1;
  }
  // Lets a restart reuse a port whose old connections linger in TIME_WAIT; a port with a
  // live listener is still refused.
  int un = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &un, sizeof un);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  if (::inet_pton(AF_INET, adresse.c_str(), &sa.sin_addr) != 1) {
    erreur = EINVAL;
    ::close(fd);
    return -1;
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, SOMAXCONN) != 0) {
    erreur = errno;
    ::close(fd);
    return -1;
  }
  return fd;
}

// How long a thread that served a connection waits for another before ending.
constexpr auto kAttenteFilInactif = std::chrono::seconds(10);

// Small stacks stay in the C library's cache of thread stacks. Handlers never recurse
// deeper than the JSON depth limit allows.
constexpr std::size_t kPileConnexion = 512 * 1024;

// Any exception from reading, routing or writing is swallowed so the thread goes on; the
// descriptor is closed by the caller, not here.
void servir(WifiRuntime& runtime, int fd) {
  try {
    fixer_delais(fd, runtime.options.delai_socket_ms);
    FluxSocket flux(fd);
    traiter_connexion(flux, runtime);
  } catch (...) {
    // Out of memory while reading or writing: this connection ends, the server goes on.
  }
}

// Thread body holding c.verrou except while serving. It ends when the queue is empty and arret is
// set, or after kAttenteFilInactif with no work; inactifs counts the waiting threads so
// confier_connexion knows whether one can be woken.
void* fil_connexions(void* argument) {
  auto& runtime = *static_cast<WifiRuntime*>(argument);
  auto& c = runtime.connexions;
  std::unique_lock garde(c.verrou);
  while (true) {
    if (c.en_attente.empty()) {
      if (c.arret) break;
      ++c.inactifs;
      // False only when the wait timed out with nothing queued and no stop.
      bool reveille = c.travail.wait_for(garde, kAttenteFilInactif, [&] { return !c.en_attente.empty() || c.arret; });
      --c.inactifs;
      if (!reveille) break;
      continue;
    }
    int fd = c.en_attente.front();
    c.en_attente.pop_front();
    garde.unlock();
    servir(runtime, fd);
    garde.lock();
    // Removed from the set before closing, both under the lock, so the set lists only open
    // descriptors.
    c.sockets.erase(fd);
    ::close(fd);
    // Under load, take the next waiting connection straight from the listener: one
    // thread hand-over less per request.
    if (c.en_attente.empty() && c.ecoute >= 0 && runtime.actif.load()) {
      // The listener is non-blocking, so this returns -1 at once when nothing waits; it runs with
      // the lock held.
      int suivant = ::accept4(c.ecoute, nullptr, nullptr, SOCK_CLOEXEC);
      if (suivant >= 0) {
        c.sockets.insert(suivant);
        c.en_attente.push_back(suivant);
      }
    }
  }
  // The live count drops before the notify so a waiter sees the final value.
  --c.fils;
  // Notified under the lock: once no thread is left the runtime may be destroyed.
  c.fin.notify_all();
  return nullptr;
}

// Hands an accepted connection to an idle thread, or to a new one when none is idle.
void confier_connexion(WifiRuntime& runtime, int fd) {
  auto& c = runtime.connexions;
  std::lock_guard garde(c.verrou);
  c.sockets.insert(fd);
  c.en_attente.push_back(fd);
  // Example: with 2 idle threads and 2 queued descriptors one wake suffices; with 3 queued, 2 < 3
  // and a new thread is started.
  if (static_cast<std::size_t>(c.inactifs) >= c.en_attente.size()) {
    c.travail.notify_one();
    return;
  }
  pthread_attr_t attributs;
  pthread_attr_init(&attributs);
  pthread_attr_setstacksize(&attributs, kPileConnexion);
  pthread_attr_setdetachstate(&attributs, PTHREAD_CREATE_DETACHED);
  pthread_t fil;
  // Detached, with a 512 KiB stack and the runtime passed by pointer, so the runtime must outlive
  // the thread.
  if (pthread_create(&fil, &attributs, fil_connexions, &runtime) == 0) {
    ++c.fils;
  } else {
    // No thread to be had: drop this connection and keep accepting.
    c.en_attente.pop_back();
    c.sockets.erase(fd);
    ::close(fd);
  }
  pthread_attr_destroy(&attributs);
}

// Publishes the listener in connexions.ecoute so connection threads can accept from it too, and
// withdraws it under the lock before closing it.
void boucle_acceptation(WifiRuntime& runtime, int ecoute) {
  using namespace std::chrono_literals;
  {
    std::lock_guard garde(runtime.connexions.verrou);
    runtime.connexions.ecoute = ecoute;
  }
  while (runtime.actif.load()) {
    // Waiting in poll rather than sleeping: an idle pause that a new connection ends early.
    pollfd p{ecoute, POLLIN, 0};
    // A 30 ms wait bounds how long a cleared actif goes unseen.
    int pret = ::poll(&p, 1, 30);
    if (pret == 0 || (pret < 0 && errno == EINTR)) continue;
    if (pret < 0) {
      // A poll failure other than EINTR pauses 60 ms instead of spinning.
      std::this_thread::sleep_for(60ms);
      continue;
    }
    // Take every waiting connection before polling again.
    while (runtime.actif.load()) {
      int fd = ::accept4(ecoute, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        // Errors other than none waiting, interrupted or aborted (no descriptor left, for
        // instance) pause 60 ms so they are not retried in a busy loop.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
          std::this_thread::sleep_for(60ms);
        break;
      }
      confier_connexion(runtime, fd);
    }
  }
  std::lock_guard garde(runtime.connexions.verrou);
  runtime.connexions.ecoute = -1;
  ::close(ecoute);
}

}  // namespace

// Optional '+', then digits only; empty text, any other character or overflow gives 0, and values
// above kCorpsMax are capped. Example: "+120" gives 120, "12a" gives 0.
std::size_t lire_longueur(std::string_view valeur) {
  if (!valeur.empty() && valeur.front() == '+') valeur.remove_prefix(1);
  if (valeur.empty()) return 0;
  std::uint64_t n = 0;
  for (char c : valeur) {
    if (c < '0' || c > '9') return 0;
    std::uint64_t chiffre = static_cast<std::uint64_t>(c - '0');
    // Stops before n * 10 + chiffre could pass UINT64_MAX.
    if (n > (UINT64_MAX - chiffre) / 10) return 0;
    n = n * 10 + chiffre;
  }
  return n > kCorpsMax ? kCorpsMax : static_cast<std::size_t>(n);
}

// Returns nullopt when the head passes kTeteMax, when a read ends or fails before the blank line,
// or when the request line has fewer than two words.
std::optional<Requete> lire_requete(Flux& flux) {
  std::string tampon;
  std::size_t fin_tete = std::string::npos;
  char bloc[kTailleLecture];
  while (fin_tete == std::string::npos) {
    // Checked before each read, so the head may pass kTeteMax by up to one block.
    if (tampon.size() > kTeteMax) return std::nullopt;
    std::ptrdiff_t n = flux.lire(bloc, sizeof bloc);
    if (n <= 0) return std::nullopt;
    std::size_t avant = tampon.size();
    tampon.append(bloc, static_cast<std::size_t>(n));
    // Only the new bytes (and three before them) can complete the blank line.
    fin_tete = tampon.find("\r\n\r\n", avant >= 3 ? avant - 3 : 0);
  }
  std::size_t taille_tete = fin_tete + 4;
  std::string tete = utf8_repare(std::string_view(tampon).substr(0, taille_tete));

  Requete requete;
  bool premiere = true;
  std::size_t debut = 0;
  while (debut < tete.size()) {
    std::size_t nl = tete.find('\n', debut);
    std::string_view ligne =
        std::string_view(tete).substr(debut, nl == std::string::npos ? std::string::npos : nl - debut);
    debut = nl == std::string::npos ? tete.size() : nl + 1;
    // Lines ending in a bare LF are accepted as well as CRLF.
    if (!ligne.empty() && ligne.back() == '\r') ligne.remove_suffix(1);

    if (premiere) {
      premiere = false;
      std::string_view mots[2];
      std::size_t nombre = 0, i = 0;
      // Runs of whitespace separate words; only the method and the target are kept, and the
      // version is ignored.
      while (nombre < 2 && i < ligne.size()) {
        while (i < ligne.size() && blanc(ligne[i])) ++i;
        std::size_t d = i;
        while (i < ligne.size() && !blanc(ligne[i])) ++i;
        if (i > d) mots[nombre++] = ligne.substr(d, i - d);
      }
      if (nombre < 2) return std::nullopt;
      requete.methode = std::string(mots[0]);
      // Example: "/api/x?a=1" gives chemin "/api/x" and requete "a=1"; without '?' requete stays
      // empty.
      std::size_t q = mots[1].find('?');
      requete.chemin = std::string(mots[1].substr(0, q));
      if (q != std::string_view::npos) requete.requete = std::string(mots[1].substr(q + 1));
      continue;
    }

    std::size_t deux_points = ligne.find(':');
    if (deux_points == std::string_view::npos) continue;
    std::string nom = minuscules_ascii(rogner(ligne.substr(0, deux_points)));
    std::string valeur = rogner(ligne.substr(deux_points + 1));
    if (nom == "authorization") {
      // Only a "Bearer " or "bearer " prefix yields a token; any other scheme leaves jeton empty,
      // and a later Authorization line replaces an earlier one.
      bool porteur = valeur.size() >= 7 && (valeur.starts_with("Bearer ") || valeur.starts_with("bearer "));
      requete.jeton = porteur ? rogner(std::string_view(valeur).substr(7)) : std::string();
    } else if (nom == "content-length") {
      // A repeated Content-Length keeps the last value.
      requete.longueur_contenu = lire_longueur(valeur);
    }
  }

  // Bytes read past the blank line already belong to the body.
  requete.corps = tampon.substr(taille_tete);
  tampon.clear();
  tampon.shrink_to_fit();
  // A closed or failed read stops early, and the shorter body is still returned.
  while (requete.corps.size() < requete.longueur_contenu) {
    std::ptrdiff_t n = flux.lire(bloc, sizeof bloc);
    if (n <= 0) break;
    requete.corps.append(bloc, static_cast<std::size_t>(n));
  }
  // Bytes past the declared length are dropped.
  if (requete.corps.size() > requete.longueur_contenu) requete.corps.resize(requete.longueur_contenu);
  return requete;
}

// Any code not listed reads "Internal Server Error", while the numeric code is sent as given.
std::string_view phrase_statut(int statut) {
  switch (statut) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 409:
      return "Conflict";
    default:
      return "Internal Server Error";
  }
}

// Connection: close, since each connection carries one request; the length comes from
// reponse.taille(), covering the body and every later part.
void ecrire_reponse(Flux& flux, const ReponseHttp& reponse) {
  std::string tete = "HTTP/1.1 " + std::to_string(reponse.statut) + " ";
  tete += phrase_statut(reponse.statut);
  tete += "\r\nContent-Type: ";
  tete += reponse.type_media;
  tete += "\r\nContent-Length: ";
  tete += std::to_string(reponse.taille());
  tete += "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
  // A small answer goes out in one write.
  if (reponse.suite.empty() && reponse.corps.size() <= 16384) {
    tete += reponse.corps;
    flux.ecrire(tete, false);
    return;
  }
  if (!flux.ecrire(tete, true)) return;
  if (!flux.ecrire(reponse.corps, !reponse.suite.empty())) return;
  for (std::size_t i = 0; i < reponse.suite.size(); ++i)
    if (!flux.ecrire(*reponse.suite[i], i + 1 < reponse.suite.size())) return;
}

void traiter_connexion(Flux& flux, WifiRuntime& runtime) {
  std::optional<Requete> requete = lire_requete(flux);
  if (!requete) return;
  ReponseHttp reponse = repondre(*requete, runtime);
  // Released before writing, so the request's memory is not held while the answer goes out.
  requete.reset();
  ecrire_reponse(flux, reponse);
}

// Tries the ten ports from debut, capped below 65535, then any free port. Example: 65530 tries
// 65530 to 65534; 0 starts at kPortParDefaut.
std::variant<Ecoute, std::string> ouvrir_ecoute(std::uint16_t port_demande, const std::string& adresse) {
  std::uint32_t debut = port_demande == 0 ? kPortParDefaut : port_demande;
  std::uint32_t fin = debut + 10 > 65535 ? 65535 : debut + 10;
  int erreur = 0;
  int fd = -1;
  for (std::uint32_t port = debut; port < fin && fd < 0; ++port)
    fd = lier(adresse, static_cast<std::uint16_t>(port), erreur);
  if (fd < 0) fd = lier(adresse, 0, erreur);
  if (fd < 0) return "Impossible d'ouvrir le port Wi-Fi local : " + texte_erreur(erreur);

  sockaddr_in sa{};
  socklen_t longueur = sizeof sa;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &longueur) != 0) {
    erreur = errno;
    ::close(fd);
    return "Adresse locale indisponible : " + texte_erreur(erreur);
  }
  // Non-blocking so that accept4 returns at once when no connection waits.
  int drapeaux = ::fcntl(fd, F_GETFL, 0);
  if (drapeaux < 0 || ::fcntl(fd, F_SETFL, drapeaux | O_NONBLOCK) != 0) {
    erreur = errno;
    ::close(fd);
    return "Configuration socket impossible : " + texte_erreur(erreur);
  }
  return Ecoute{fd, ntohs(sa.sin_port)};
}

std::string detecter_ip_locale() {
  static constexpr const char* kSondes[] = {"192.168.1.1", "192.168.0.1", "192.168.137.1", "192.168.43.1",
                                            "10.0.0.1",    "172.16.0.1",  "8.8.8.8"};
  for (const char* sonde : kSondes) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) continue;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    std::string trouvee;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0) {
      sockaddr_in cible{};
      cible.sin_family = AF_INET;
      cible.sin_port = htons(80);
      ::inet_pton(AF_INET, sonde, &cible.sin_addr);
      // A UDP connect only picks a route; nothing is sent.
      sockaddr_in vue{};
      socklen_t longueur = sizeof vue;
      if (::connect(fd, reinterpret_cast<sockaddr*>(&cible), sizeof cible) == 0 &&
          ::getsockname(fd, reinterpret_cast<sockaddr*>(&vue), &longueur) == 0 && vue.sin_family == AF_INET) {
        std::uint32_t ip = ntohl(vue.sin_addr.s_addr);
        std::uint8_t premier = ip >> 24, second = (ip >> 16) & 0xFF;
        if (premier != 127 && ip != 0 && !(premier == 169 && second == 254)) {
          char texte[INET_ADDRSTRLEN];
          if (::inet_ntop(AF_INET, &vue.sin_addr, texte, sizeof texte) != nullptr) trouvee = texte;
        }
      }
    }
    ::close(fd);
    if (!trouvee.empty()) return trouvee;
  }
  return "127.0.0.1";
}

void lancer_boucle_acceptation(WifiRuntime& runtime, Ecoute ecoute) {
  // actif must already be true, or the loop ends at once and closes the listener.
  runtime.boucle_acceptation = std::thread(boucle_acceptation, std::ref(runtime), ecoute.socket);
}

// Skips the join when called from the accept thread itself, since a thread cannot join itself.
void arreter_boucle_acceptation(WifiRuntime& runtime) {
  runtime.actif.store(false);
  if (runtime.boucle_acceptation.joinable() && runtime.boucle_acceptation.get_id() != std::this_thread::get_id())
    runtime.boucle_acceptation.join();
}

}  // namespace velmor
