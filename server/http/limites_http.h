#pragma once
// Limits on what one HTTP request may carry.

#include <cstddef>

namespace velmor {

// The request line and headers, blank line included.
inline constexpr std::size_t kTeteMax = 65535;
// A body; a longer announced length is cut to it.
inline constexpr std::size_t kCorpsMax = 4194304;

}  // namespace velmor
