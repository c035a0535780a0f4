// Windows: Winsock sockets, WSAPoll for the readiness wait, BCryptGenRandom, and
// MoveFileExW for file replacement.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

#include "commun/outils_windows.h"
#include "server/http/plateforme.h"

namespace velmor::plateforme {

namespace {

SOCKET s_(Socket socket) { return static_cast<SOCKET>(socket); }

constexpr std::uint64_t kCleEveil = UINT64_MAX;

// Winsock needs one start per process before any call; it stays up until the process ends.
void demarrer_winsock() {
  static const int resultat = [] {
    WSADATA donnees;
    return ::WSAStartup(MAKEWORD(2, 2), &donnees);
  }();
  if (resultat != 0) throw std::system_error(resultat, std::system_category(), "WSAStartup");
}

// Sockets are never inherited: a browser or a file handler we start must not hold them.
SOCKET nouvelle_socket(int type, int protocole) {
  demarrer_winsock();
  return ::WSASocketW(AF_INET, type, protocole, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}

bool bloquerait(int code) { return code == WSAEWOULDBLOCK || code == WSAEINTR || code == WSAEINPROGRESS; }

}  // namespace

std::string texte_erreur(int code) { return texte_erreur_windows(static_cast<unsigned long>(code)); }

Resultat<Socket> ecouter(const std::string& adresse, std::uint16_t port) {
  SOCKET s = nouvelle_socket(SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) {
    return echec(texte_erreur(::WSAGetLastError()));
  }
  // No SO_REUSEADDR: on Windows it would let this socket take a port another program
  // is listening on. Old connections in TIME_WAIT do not block a new listener here.
  // And no other program may bind this port after us, on this address or a more precise
  // one, to take connections meant for us.
  BOOL exclusif = TRUE;
  if (::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusif), sizeof exclusif) !=
      0) {
    const int code = ::WSAGetLastError();
    ::closesocket(s);
    return echec(texte_erreur(code));
  }
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = ::htons(port);
  if (::inet_pton(AF_INET, adresse.c_str(), &sa.sin_addr) != 1) {
    const int code = WSAEINVAL;
    ::closesocket(s);
    return echec(texte_erreur(code));
  }
  if (::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(s, SOMAXCONN) != 0) {
    const int code = ::WSAGetLastError();
    ::closesocket(s);
    return echec(texte_erreur(code));
  }
  return static_cast<Socket>(s);
}

Resultat<std::uint16_t> port_local(Socket socket) {
  sockaddr_in sa{};
  int longueur = sizeof sa;
  if (::getsockname(s_(socket), reinterpret_cast<sockaddr*>(&sa), &longueur) != 0) {
    return echec(texte_erreur(::WSAGetLastError()));
  }
  return ::ntohs(sa.sin_port);
}

Resultat<> rendre_non_bloquant(Socket socket) {
  u_long un = 1;
  if (::ioctlsocket(s_(socket), FIONBIO, &un) != 0) {
    return echec(texte_erreur(::WSAGetLastError()));
  }
  return {};
}

Resultat<Acceptee> accepter(Socket ecoute) {
  sockaddr_in pair{};
  int longueur = sizeof pair;
  SOCKET s = ::accept(s_(ecoute), reinterpret_cast<sockaddr*>(&pair), &longueur);
  if (s == INVALID_SOCKET) {
    const int code = ::WSAGetLastError();
    if (bloquerait(code) || code == WSAECONNRESET) return Acceptee{};
    return echec(texte_erreur(code));
  }
  ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  // Accepted sockets inherit the listener's mode; set it anyway, the loop relies on it.
  u_long un = 1;
  ::ioctlsocket(s, FIONBIO, &un);
  return Acceptee{static_cast<Socket>(s), pair.sin_family == AF_INET ? ::ntohl(pair.sin_addr.s_addr) : 0};
}

void fermer_envoi(Socket socket) { ::shutdown(s_(socket), SD_SEND); }

void sans_attente_d_envoi(Socket socket) {
  BOOL un = TRUE;
  ::setsockopt(s_(socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&un), sizeof un);
}

std::ptrdiff_t recevoir(Socket socket, char* tampon, std::size_t taille) {
  const int n = ::recv(s_(socket), tampon, static_cast<int>(std::min<std::size_t>(taille, INT_MAX)), 0);
  if (n >= 0) return n;
  return bloquerait(::WSAGetLastError()) ? kBloquerait : kEchec;
}

std::ptrdiff_t envoyer(Socket socket, std::span<const std::string_view> morceaux) {
  WSABUF tampons[16];
  DWORD nombre = 0;
  for (std::string_view m : morceaux) {
    if (nombre == std::size(tampons)) break;
    if (!m.empty()) tampons[nombre++] = WSABUF{static_cast<ULONG>(m.size()), const_cast<char*>(m.data())};
  }
  if (nombre == 0) return 0;
  DWORD envoye = 0;
  if (::WSASend(s_(socket), tampons, nombre, &envoye, 0, nullptr, nullptr) == 0) return envoye;
  return bloquerait(::WSAGetLastError()) ? kBloquerait : kEchec;
}

void fermer(Socket socket) {
  if (socket != kSocketInvalide) ::closesocket(s_(socket));
}

std::optional<std::uint32_t> adresse_source_vers(std::uint32_t ipv4, std::uint16_t port) {
  SOCKET s = nouvelle_socket(SOCK_DGRAM, IPPROTO_UDP);
  if (s == INVALID_SOCKET) return std::nullopt;
  std::optional<std::uint32_t> resultat;
  sockaddr_in cible{};
  cible.sin_family = AF_INET;
  cible.sin_port = ::htons(port);
  cible.sin_addr.s_addr = ::htonl(ipv4);
  // A UDP connect only picks a route; nothing is sent.
  sockaddr_in vue{};
  int longueur = sizeof vue;
  if (::connect(s, reinterpret_cast<sockaddr*>(&cible), sizeof cible) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&vue), &longueur) == 0 && vue.sin_family == AF_INET)
    resultat = ::ntohl(vue.sin_addr.s_addr);
  ::closesocket(s);
  return resultat;
}

// WSAPoll takes the whole set at each wait, so the watched sockets are kept here. It cannot
// wait on an event object: the wake-up is a datagram sent to a UDP socket of our own on
// 127.0.0.1.
struct EtatScrutateur {
  struct Suivi {
    std::uint64_t cle;
    bool lecture;
    bool ecriture;
  };
  std::mutex verrou;
  std::map<SOCKET, Suivi> suivis;
  std::size_t depart = 0;  // rotates, so no socket waits behind the others when many are ready
};

Scrutateur::Scrutateur() {
  SOCKET eveil = nouvelle_socket(SOCK_DGRAM, IPPROTO_UDP);
  if (eveil == INVALID_SOCKET) throw std::system_error(::WSAGetLastError(), std::system_category(), "socket");
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
  u_long un = 1;
  // Connected to itself: recv drains only our own wake-ups, and no other sender gets in.
  int longueur = sizeof sa;
  if (::bind(eveil, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
      ::getsockname(eveil, reinterpret_cast<sockaddr*>(&sa), &longueur) != 0 ||
      ::connect(eveil, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::ioctlsocket(eveil, FIONBIO, &un) != 0) {
    const int code = ::WSAGetLastError();
    ::closesocket(eveil);
    throw std::system_error(code, std::system_category(), "socket d'éveil");
  }
  eveil_ = static_cast<std::intptr_t>(eveil);
  attente_ = reinterpret_cast<std::intptr_t>(new EtatScrutateur);
}

Scrutateur::~Scrutateur() {
  ::closesocket(static_cast<SOCKET>(eveil_));
  delete reinterpret_cast<EtatScrutateur*>(attente_);
}

bool Scrutateur::ajouter(Socket socket, std::uint64_t cle, bool lecture, bool ecriture) {
  auto* etat = reinterpret_cast<EtatScrutateur*>(attente_);
  std::lock_guard garde(etat->verrou);
  return etat->suivis.emplace(s_(socket), EtatScrutateur::Suivi{cle, lecture, ecriture}).second;
}

bool Scrutateur::modifier(Socket socket, std::uint64_t cle, bool lecture, bool ecriture) {
  auto* etat = reinterpret_cast<EtatScrutateur*>(attente_);
  std::lock_guard garde(etat->verrou);
  auto it = etat->suivis.find(s_(socket));
  if (it == etat->suivis.end()) return false;
  it->second = EtatScrutateur::Suivi{cle, lecture, ecriture};
  return true;
}

void Scrutateur::retirer(Socket socket) {
  auto* etat = reinterpret_cast<EtatScrutateur*>(attente_);
  std::lock_guard garde(etat->verrou);
  etat->suivis.erase(s_(socket));
}

std::size_t Scrutateur::attendre(std::span<Evenement> sortie, int delai_ms) {
  auto* etat = reinterpret_cast<EtatScrutateur*>(attente_);
  std::vector<WSAPOLLFD> ensemble;
  std::vector<std::uint64_t> cles;
  {
    std::lock_guard garde(etat->verrou);
    ensemble.reserve(etat->suivis.size() + 1);
    cles.reserve(etat->suivis.size() + 1);
    for (const auto& [socket, suivi] : etat->suivis) {
      // A socket watched for nothing still reports errors and hang-ups, as with epoll.
      const SHORT voulu = static_cast<SHORT>((suivi.lecture ? POLLRDNORM : 0) | (suivi.ecriture ? POLLWRNORM : 0));
      ensemble.push_back(WSAPOLLFD{socket, voulu, 0});
      cles.push_back(suivi.cle);
    }
  }
  ensemble.push_back(WSAPOLLFD{static_cast<SOCKET>(eveil_), POLLRDNORM, 0});
  cles.push_back(kCleEveil);

  const int n = ::WSAPoll(ensemble.data(), static_cast<ULONG>(ensemble.size()), delai_ms < 0 ? -1 : delai_ms);
  if (n <= 0) return 0;
  if (ensemble.back().revents != 0) {
    char octets[64];
    while (::recv(static_cast<SOCKET>(eveil_), octets, sizeof octets, 0) > 0) {
    }
  }
  const std::size_t total = ensemble.size() - 1;
  std::size_t rendus = 0;
  std::size_t depart;
  {
    std::lock_guard garde(etat->verrou);
    depart = total == 0 ? 0 : etat->depart++ % total;
  }
  for (std::size_t k = 0; k < total && rendus < sortie.size(); ++k) {
    const std::size_t i = (depart + k) % total;
    const SHORT r = ensemble[i].revents;
    if (r == 0) continue;
    // A peer's close shows as POLLHUP alone: it reads as end of stream, like EPOLLRDHUP.
    sortie[rendus++] = Evenement{cles[i], (r & (POLLRDNORM | POLLHUP)) != 0, (r & POLLWRNORM) != 0,
                                 (r & (POLLERR | POLLHUP | POLLNVAL)) != 0};
  }
  return rendus;
}

void Scrutateur::reveiller() {
  const char un = 1;
  ::send(static_cast<SOCKET>(eveil_), &un, 1, 0);
}

bool octets_aleatoires(std::span<unsigned char> octets) {
  return BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, octets.data(), static_cast<ULONG>(octets.size()),
                                          BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

bool remplacer_fichier(const std::filesystem::path& fichier, std::string_view contenu) {
  std::filesystem::path provisoire = fichier;
  provisoire += ".tmp";
  // The folder's permissions apply: under the user's profile only the user (and the
  // system's administrators) can read it.
  HANDLE h = ::CreateFileW(provisoire.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ecrit = true;
  while (ecrit && !contenu.empty()) {
    DWORD n = 0;
    const DWORD morceau = static_cast<DWORD>(std::min<std::size_t>(contenu.size(), 1u << 30));
    ecrit = ::WriteFile(h, contenu.data(), morceau, &n, nullptr) && n > 0;
    contenu.remove_prefix(n);
  }
  // On disk before the rename: otherwise a power cut can leave the new name on an empty file.
  ecrit = ecrit && ::FlushFileBuffers(h);
  ecrit = ::CloseHandle(h) && ecrit;
  // A plain rename does not replace an existing file on Windows.
  if (!ecrit ||
      !::MoveFileExW(provisoire.c_str(), fichier.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ::DeleteFileW(provisoire.c_str());
    return false;
  }
  return true;
}

}  // namespace velmor::plateforme
