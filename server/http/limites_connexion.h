#pragma once
// Limits on connections: how many are held, from whom, and for how long. The sharing
// server takes them from its options; the defaults are what a bar's Wi-Fi needs.

#include <cstddef>

namespace velmor {

struct LimitesConnexions {
  // Longest wait for a connection's next bytes, in and out.
  int delai_socket_ms = 5000;
  // Longest time from a connection's start to the end of its request (head and body), so
  // that a device sending a byte now and then holds nothing for long.
  int delai_requete_ms = 10000;
  // Connections held at once; past it a newcomer takes the oldest still reading from the
  // address that holds the most, when that address holds more than the newcomer's.
  std::size_t max = 128;
  // Connections held at once from one client address; further ones are closed at once.
  std::size_t par_adresse = 16;
  // An answer must leave within delai_requete_ms plus its size at this rate, so that a
  // client reading a byte now and then holds its slot for a bounded time.
  std::size_t debit_min_octets_s = 16384;
};

// Bytes read from a socket at a time.
inline constexpr std::size_t kTailleLecture = 4096;
// Reads and accepts per turn for one connection or the listener, so each gets its share.
inline constexpr int kLecturesParTour = 16;
inline constexpr int kAcceptationsParTour = 64;
// Pause of the listener after an accept error other than "none waiting" (no descriptor
// left, for instance), so that the error is not retried in a busy loop.
inline constexpr int kPauseErreurAcceptationMs = 60;
// How long the rest of a request answered early is read and dropped.
inline constexpr int kVidangeMaxMs = 2000;

}  // namespace velmor
