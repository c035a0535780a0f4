#pragma once
// Limits of the Windows host's loopback server, which only our own page calls.

#include <cstddef>

namespace velmor {

// A browser keeps few connections to one server; more means something else is knocking.
inline constexpr std::size_t kConnexionsHoteMax = 32;
// Longest life of one connection to the host.
inline constexpr int kDelaiConnexionHoteMs = 10000;

}  // namespace velmor
