// POSIX sockets and files; the readiness wait uses Linux's epoll and eventfd.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "server/http/plateforme.h"

namespace velmor::plateforme {

namespace {

// The descriptor behind a Socket; ecouter and accepter store plain int descriptors in it, so the
// narrowing loses nothing.
int fd(Socket socket) { return static_cast<int>(socket); }

// Key of the wake-up signal among the watched sockets' keys.
constexpr std::uint64_t kCleEveil = UINT64_MAX;

// Loops because write may take only part of the bytes. It retries on EINTR and returns false on
// any other error, or when a write takes nothing, rather than spinning. An empty view returns true
// without writing.
bool ecrire_tout(int descripteur, std::string_view octets) {
  while (!octets.empty()) {
    ssize_t n = ::write(descripteur, octets.data(), octets.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    octets.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::string texte_erreur(int code) { return std::system_category().message(code); }

// Each failure path closes the new socket before returning, so no descriptor is left open.
// SO_REUSEADDR is set before bind because it has no effect once the socket is bound.
Resultat<Socket> ecouter(const std::string& adresse, std::uint16_t port) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) {
    return echec(texte_erreur(errno));
  }
  // Lets a restart reuse a port whose old connections linger in TIME_WAIT; a port with a
  // live listener is still refused.
  int un = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &un, sizeof un);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  // inet_pton returns 0 for text that is not a dotted IPv4 address and leaves errno unset, so
  // EINVAL is supplied instead.
  if (::inet_pton(AF_INET, adresse.c_str(), &sa.sin_addr) != 1) {
    const int code = EINVAL;
    ::close(s);
    return echec(texte_erreur(code));
  }
  if (::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(s, SOMAXCONN) != 0) {
    // errno is saved before close, which can overwrite it.
    const int code = errno;
    ::close(s);
    return echec(texte_erreur(code));
  }
  // A connection is handed over once its first bytes are in (or after a few seconds): the
  // request is then read at once, and silent connections wait in the kernel, not in a slot.
  int secondes = 5;
  ::setsockopt(s, IPPROTO_TCP, TCP_DEFER_ACCEPT, &secondes, sizeof secondes);
  // SOCK_CLOEXEC keeps the listener out of any program started later; the socket is still
  // blocking, as the header states.
  return s;
}

// After ecouter with port 0, this is how the port the kernel chose is learned.
Resultat<std::uint16_t> port_local(Socket socket) {
  sockaddr_in sa{};
  socklen_t longueur = sizeof sa;
  if (::getsockname(fd(socket), reinterpret_cast<sockaddr*>(&sa), &longueur) != 0) {
    return echec(texte_erreur(errno));
  }
  return ntohs(sa.sin_port);
}

// The current flags are read first so that adding O_NONBLOCK keeps the others.
Resultat<> rendre_non_bloquant(Socket socket) {
  int drapeaux = ::fcntl(fd(socket), F_GETFL, 0);
  if (drapeaux < 0 || ::fcntl(fd(socket), F_SETFL, drapeaux | O_NONBLOCK) != 0) {
    return echec(texte_erreur(errno));
  }
  return {};
}

Resultat<Acceptee> accepter(Socket ecoute) {
  sockaddr_in pair{};
  socklen_t longueur = sizeof pair;
  // accept4 sets close-on-exec and non-blocking in the same call, so there is no moment when the
  // new socket lacks them.
  int s = ::accept4(fd(ecoute), reinterpret_cast<sockaddr*>(&pair), &longueur, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (s < 0) {
    // These cases mean nothing usable is waiting, not a listener fault: ECONNABORTED is a peer
    // that left before being accepted. An empty Acceptee tells the caller to stop accepting for
    // this turn.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) return Acceptee{};
    return echec(texte_erreur(errno));
  }
  // A peer of any other family is reported with address 0.
  return Acceptee{s, pair.sin_family == AF_INET ? ntohl(pair.sin_addr.s_addr) : 0};
}

void fermer_envoi(Socket socket) { ::shutdown(fd(socket), SHUT_WR); }

std::ptrdiff_t recevoir(Socket socket, char* tampon, std::size_t taille) {
  while (true) {
    ssize_t n = ::recv(fd(socket), tampon, taille, 0);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? kBloquerait : kEchec;
  }
}

void sans_attente_d_envoi(Socket socket) {
  int un = 1;
  ::setsockopt(fd(socket), IPPROTO_TCP, TCP_NODELAY, &un, sizeof un);
}

// At most 16 non-empty pieces go into one sendmsg. Empty pieces are skipped so they take no slot,
// and pieces past the sixteenth are left for the caller's next call. For example, {head, "", body}
// becomes 2 iovecs. When every piece is empty, 0 is returned without a system call. MSG_NOSIGNAL
// turns a vanished peer into an error instead of SIGPIPE.
std::ptrdiff_t envoyer(Socket socket, std::span<const std::string_view> morceaux) {
  iovec vecteurs[16];
  std::size_t nombre = 0;
  for (std::string_view m : morceaux) {
    if (nombre == std::size(vecteurs)) break;
    if (!m.empty()) vecteurs[nombre++] = iovec{const_cast<char*>(m.data()), m.size()};
  }
  if (nombre == 0) return 0;
  msghdr message{};
  message.msg_iov = vecteurs;
  message.msg_iovlen = nombre;
  while (true) {
    ssize_t n = ::sendmsg(fd(socket), &message, MSG_NOSIGNAL);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? kBloquerait : kEchec;
  }
}

// Ignoring kSocketInvalide lets callers close a handle that was never set.
void fermer(Socket socket) {
  if (socket != kSocketInvalide) ::close(fd(socket));
}

// Binding to INADDR_ANY and then connecting the UDP socket makes the kernel choose the route and
// its source address, which getsockname then reads. Every path closes the socket.
std::optional<std::uint32_t> adresse_source_vers(std::uint32_t ipv4, std::uint16_t port) {
  int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return std::nullopt;
  std::optional<std::uint32_t> resultat;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0) {
    sockaddr_in cible{};
    cible.sin_family = AF_INET;
    cible.sin_port = htons(port);
    cible.sin_addr.s_addr = htonl(ipv4);
    // A UDP connect only picks a route; nothing is sent.
    sockaddr_in vue{};
    socklen_t longueur = sizeof vue;
    if (::connect(s, reinterpret_cast<sockaddr*>(&cible), sizeof cible) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&vue), &longueur) == 0 && vue.sin_family == AF_INET)
      resultat = ntohl(vue.sin_addr.s_addr);
  }
  ::close(s);
  return resultat;
}

Scrutateur::Scrutateur() {
  attente_ = ::epoll_create1(EPOLL_CLOEXEC);
  if (attente_ < 0) throw std::system_error(errno, std::system_category(), "epoll_create1");
  eveil_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = kCleEveil;
  // The eventfd is registered under kCleEveil, so attendre can tell it apart from the sockets.
  if (eveil_ < 0 || ::epoll_ctl(static_cast<int>(attente_), EPOLL_CTL_ADD, static_cast<int>(eveil_), &ev) != 0) {
    // A throwing constructor gets no destructor call, so whatever was opened is closed here. errno
    // is kept first because close can change it.
    int code = errno;
    if (eveil_ >= 0) ::close(static_cast<int>(eveil_));
    ::close(static_cast<int>(attente_));
    throw std::system_error(code, std::system_category(), "eventfd");
  }
}

Scrutateur::~Scrutateur() {
  ::close(static_cast<int>(eveil_));
  ::close(static_cast<int>(attente_));
}

namespace {

bool surveiller(std::intptr_t attente, int operation, Socket socket, std::uint64_t cle, bool lecture, bool ecriture) {
  epoll_event ev{};
  // There is no EPOLLET, so readiness is level-triggered: a socket that is not fully read is
  // reported again at the next wait. EPOLLRDHUP makes a peer's half-close show as readable. With
  // neither flag set, epoll still reports errors and hang-ups.
  ev.events = (lecture ? EPOLLIN | EPOLLRDHUP : 0u) | (ecriture ? EPOLLOUT : 0u);
  ev.data.u64 = cle;
  return ::epoll_ctl(static_cast<int>(attente), operation, fd(socket), &ev) == 0;
}

}  // namespace

bool Scrutateur::ajouter(Socket socket, std::uint64_t cle, bool lecture, bool ecriture) {
  return surveiller(attente_, EPOLL_CTL_ADD, socket, cle, lecture, ecriture);
}

bool Scrutateur::modifier(Socket socket, std::uint64_t cle, bool lecture, bool ecriture) {
  return surveiller(attente_, EPOLL_CTL_MOD, socket, cle, lecture, ecriture);
}

void Scrutateur::retirer(Socket socket) { ::epoll_ctl(static_cast<int>(attente_), EPOLL_CTL_DEL, fd(socket), nullptr); }

// At most min(sortie.size(), 64) events are taken per wait, so a 128-slot span still gets 64. When
// epoll_wait fails (for instance on EINTR), n is -1 and 0 is returned.
std::size_t Scrutateur::attendre(std::span<Evenement> sortie, int delai_ms) {
  epoll_event evenements[64];
  int maximum = static_cast<int>(std::min(sortie.size(), std::size(evenements)));
  int n = ::epoll_wait(static_cast<int>(attente_), evenements, maximum, delai_ms < 0 ? -1 : delai_ms);
  std::size_t rendus = 0;
  for (int i = 0; i < n; ++i) {
    const epoll_event& ev = evenements[i];
    if (ev.data.u64 == kCleEveil) {
      std::uint64_t valeur;
      // Reading the eventfd resets its counter to zero, so the wake-up stops being reported. It is
      // skipped here, which is why rendus can be smaller than n.
      while (::read(static_cast<int>(eveil_), &valeur, sizeof valeur) < 0 && errno == EINTR) {
      }
      continue;
    }
    sortie[rendus++] = Evenement{ev.data.u64, (ev.events & (EPOLLIN | EPOLLRDHUP)) != 0, (ev.events & EPOLLOUT) != 0,
                                 (ev.events & (EPOLLERR | EPOLLHUP)) != 0};
  }
  return rendus;
}

void Scrutateur::reveiller() {
  std::uint64_t un = 1;
  // Each call adds 1 to the counter; several calls before one wait merge into a single readable
  // event.
  while (::write(static_cast<int>(eveil_), &un, sizeof un) < 0 && errno == EINTR) {
  }
}

bool octets_aleatoires(std::span<unsigned char> octets) {
  std::size_t lus = 0;
  while (lus < octets.size()) {
    // getrandom can return fewer bytes than asked, so the loop fills the rest. An empty span
    // returns true without a call.
    ssize_t n = ::getrandom(octets.data() + lus, octets.size() - lus, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    lus += static_cast<std::size_t>(n);
  }
  return true;
}

bool remplacer_fichier(const std::filesystem::path& fichier, std::string_view contenu) {
  std::filesystem::path provisoire = fichier;
  provisoire += ".tmp";
  // O_TRUNC discards a temporary file left behind by an earlier failed attempt. Mode 0600 is still
  // narrowed by the umask.
  int descripteur = ::open(provisoire.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (descripteur < 0) return false;
  // On disk before the rename: otherwise a power cut can leave the new name on an empty file.
  bool ecrit = ecrire_tout(descripteur, contenu) && ::fsync(descripteur) == 0;
  // close is evaluated first so it runs even when writing failed, and its own error also counts as
  // failure.
  ecrit = ::close(descripteur) == 0 && ecrit;
  // The temporary file sits in the same folder, so the rename replaces the target in one step. On
  // any failure the temporary file is removed.
  if (!ecrit || std::rename(provisoire.c_str(), fichier.c_str()) != 0) {
    ::unlink(provisoire.c_str());
    return false;
  }
  // The rename itself lives in the folder.
  int dossier =
      ::open(fichier.parent_path().empty() ? "." : fichier.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Failing to open or flush the folder is ignored, and the replacement still returns true.
  if (dossier >= 0) {
    ::fsync(dossier);
    ::close(dossier);
  }
  return true;
}

}  // namespace velmor::plateforme
