#pragma once
// HMAC-SHA-256 (RFC 2104, FIPS 180-4), for values derived from a server secret.

#include <array>
#include <cstdint>
#include <string_view>

namespace velmor {

std::array<std::uint8_t, 32> sha256(std::string_view donnees);
std::array<std::uint8_t, 32> hmac_sha256(std::string_view cle, std::string_view message);

}  // namespace velmor
