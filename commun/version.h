#pragma once
// The version users see. Its one source is package.json: the build passes it as VELMOR_VERSION.

#include <array>
#include <string_view>

namespace velmor {

inline constexpr std::string_view version_application = VELMOR_VERSION;

// Its three numbers, for APIs that take them apart.
inline constexpr std::array<unsigned, 3> version_numeros = [] {
  std::array<unsigned, 3> n{};
  std::size_t i = 0;
  for (char c : version_application) {
    if (c == '.') {
      if (++i == n.size()) break;
    } else if (c >= '0' && c <= '9') {
      n[i] = n[i] * 10 + static_cast<unsigned>(c - '0');
    } else {
      break;
    }
  }
  return n;
}();

}  // namespace velmor
