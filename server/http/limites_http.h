#pragma once
// Limits on what one HTTP request may carry.

#include <cstddef>

namespace velmor {

// The request line and headers, blank line included: past it, 431.
inline constexpr std::size_t kTeteMax = 65535;
// Header lines after the request line: past it, 431.
inline constexpr std::size_t kLignesEnTeteMax = 100;
// The largest body any route takes; each route names its own limit, at most this one.
// A longer announced length is refused with 413, never cut.
inline constexpr std::size_t kCorpsMax = 4194304;

}  // namespace velmor
