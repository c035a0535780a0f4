#pragma once
// What the C++ tests need from the system, on Linux and on Windows (the cross-built tests
// run under Wine): raw sockets, environment variables.

#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#ifndef SOCK_CLOEXEC
#define SOCK_CLOEXEC 0
#endif
#define MSG_NOSIGNAL 0
// Only used after a wait that found bytes (or the end) to read.
#define MSG_DONTWAIT 0

inline int poll(WSAPOLLFD* ensemble, unsigned long nombre, int delai_ms) { return ::WSAPoll(ensemble, nombre, delai_ms); }
using pollfd = WSAPOLLFD;

namespace velmor::test {

// Sockets may be made before the server under test starts Winsock.
inline const int winsock_demarre = [] {
  WSADATA donnees;
  return ::WSAStartup(MAKEWORD(2, 2), &donnees);
}();

inline int fermer_socket(int socket) { return ::closesocket(static_cast<SOCKET>(socket)); }

inline void delai_reception(int socket, int secondes) {
  DWORD ms = static_cast<DWORD>(secondes) * 1000;
  ::setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
}

inline void definir_variable(const std::string& nom, const std::string& valeur) {
  ::_putenv_s(nom.c_str(), valeur.c_str());
}
// An empty value removes the variable on Windows.
inline void retirer_variable(const std::string& nom) { ::_putenv_s(nom.c_str(), ""); }

}  // namespace velmor::test

#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace velmor::test {

inline int fermer_socket(int socket) { return ::close(socket); }

inline void delai_reception(int socket, int secondes) {
  timeval attente{secondes, 0};
  ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &attente, sizeof attente);
}

inline void definir_variable(const std::string& nom, const std::string& valeur) {
  ::setenv(nom.c_str(), valeur.c_str(), 1);
}
inline void retirer_variable(const std::string& nom) { ::unsetenv(nom.c_str()); }

}  // namespace velmor::test
#endif

namespace velmor::test {

// setsockopt takes a char pointer on Windows.
template <typename T>
int option_socket(int socket, int niveau, int nom, const T& valeur) {
  return ::setsockopt(socket, niveau, nom, reinterpret_cast<const char*>(&valeur), sizeof valeur);
}

}  // namespace velmor::test
