#pragma once
// What the sharing server needs from the operating system: TCP and UDP sockets with a
// readiness wait, the secure random source, and atomic file replacement. One
// implementation file per system (plateforme_linux.cpp, plateforme_windows.cpp); the rest
// of server/ is portable.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "commun/resultat.h"

namespace velmor::plateforme {

// A socket handle (a descriptor here, a SOCKET on Windows).
using Socket = std::intptr_t;
inline constexpr Socket kSocketInvalide = -1;

// The system's description of an error code returned by the calls below.
std::string texte_erreur(int code);

// A TCP listener on `adresse` (dotted IPv4) and `port` (0: any free port), not yet
// non-blocking. Errors carry the system's text.
Resultat<Socket> ecouter(const std::string& adresse, std::uint16_t port);
// The port a socket is bound to.
Resultat<std::uint16_t> port_local(Socket socket);
Resultat<> rendre_non_bloquant(Socket socket);

// One waiting connection, non-blocking, and the peer's IPv4 address (host byte order);
// its socket is kSocketInvalide when none is waiting.
struct Acceptee {
  Socket socket = kSocketInvalide;
  std::uint32_t adresse = 0;
};
Resultat<Acceptee> accepter(Socket ecoute);
// Ends the sending side (the peer reads the end of the stream) and keeps reading possible,
// so an answer sent before the whole request was read is not cut by a reset.
void fermer_envoi(Socket socket);
// Nagle off: the last piece of an answer written in several goes leaves at once instead of
// waiting for the peer's acknowledgement.
void sans_attente_d_envoi(Socket socket);

// Results of recevoir and envoyer besides a byte count.
inline constexpr std::ptrdiff_t kBloquerait = -1;
inline constexpr std::ptrdiff_t kEchec = -2;

// Bytes read (> 0), 0 when the peer closed, kBloquerait or kEchec.
std::ptrdiff_t recevoir(Socket socket, char* tampon, std::size_t taille);
// Writes as much of the pieces, in order, as the socket takes now: the byte count,
// kBloquerait or kEchec. Never raises a signal when the peer has gone.
std::ptrdiff_t envoyer(Socket socket, std::span<const std::string_view> morceaux);
void fermer(Socket socket);

// The local IPv4 address (host byte order) the system would use to reach `ipv4` (host
// byte order) on `port` over UDP; nothing is sent. nullopt when no route is found.
std::optional<std::uint32_t> adresse_source_vers(std::uint32_t ipv4, std::uint16_t port);

// Waits for sockets to become readable or writable, and can be woken from another thread.
class Scrutateur {
 public:
  struct Evenement {
    std::uint64_t cle;
    bool lecture;   // readable, or closed by the peer
    bool ecriture;  // writable
    bool erreur;    // error or hang-up
  };
  // Throws std::system_error when the system refuses.
  Scrutateur();
  ~Scrutateur();
  Scrutateur(const Scrutateur&) = delete;
  Scrutateur& operator=(const Scrutateur&) = delete;

  // `cle` comes back with the socket's events; UINT64_MAX is reserved.
  bool ajouter(Socket socket, std::uint64_t cle, bool lecture, bool ecriture);
  bool modifier(Socket socket, std::uint64_t cle, bool lecture, bool ecriture);
  // Call before closing a watched socket.
  void retirer(Socket socket);
  // Fills `sortie` with ready sockets, waiting at most `delai_ms` (negative: no limit).
  // A wake-up from reveiller() ends the wait and yields no event.
  std::size_t attendre(std::span<Evenement> sortie, int delai_ms);
  // Safe from any thread.
  void reveiller();

 private:
  // System handles of the wait and of the wake-up signal.
  std::intptr_t attente_ = -1;
  std::intptr_t eveil_ = -1;
};

// `octets` filled from the system's secure random source; false when it is unavailable.
bool octets_aleatoires(std::span<unsigned char> octets);

// Replaces `fichier` with `contenu` (readable by the user only) so that a crash or a
// power cut leaves either the old or the new file, whole. The text is written beside it,
// flushed to disk, then renamed over it. On Windows a plain rename does not replace an
// existing file: use MoveFileExW with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH.
bool remplacer_fichier(const std::filesystem::path& fichier, std::string_view contenu);

}  // namespace velmor::plateforme
