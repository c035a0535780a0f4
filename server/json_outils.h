#pragma once
// Tolerant readers for JSON that comes from devices or the principal's snapshot: a member
// that is missing or of another type reads as empty, false or absent, never throws.

#include <climits>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "commun/texte.h"

namespace velmor {

// The member `cle` of `objet` when `objet` is an object holding it, else nullptr.
inline const nlohmann::json* membre(const nlohmann::json& objet, std::string_view cle) {
  if (!objet.is_object()) return nullptr;
  auto it = objet.find(cle);
  return it == objet.end() ? nullptr : &*it;
}

inline nlohmann::json* membre_modifiable(nlohmann::json& objet, std::string_view cle) {
  if (!objet.is_object()) return nullptr;
  auto it = objet.find(cle);
  return it == objet.end() ? nullptr : &*it;
}

inline std::string texte(const nlohmann::json& objet, std::string_view cle) {
  const nlohmann::json* m = membre(objet, cle);
  return m != nullptr && m->is_string() ? m->get<std::string>() : std::string();
}

inline bool est_texte(const nlohmann::json& objet, std::string_view cle) {
  const nlohmann::json* m = membre(objet, cle);
  return m != nullptr && m->is_string();
}

inline bool vrai(const nlohmann::json& objet, std::string_view cle) {
  const nlohmann::json* m = membre(objet, cle);
  return m != nullptr && m->is_boolean() && m->get<bool>();
}

inline std::optional<std::uint64_t> entier_positif(const nlohmann::json& objet, std::string_view cle) {
  const nlohmann::json* m = membre(objet, cle);
  if (m == nullptr) return std::nullopt;
  if (m->is_number_unsigned()) return m->get<std::uint64_t>();
  if (m->is_number_integer() && m->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(m->get<std::int64_t>());
  return std::nullopt;
}

// Reads an integer member as a signed count of milliseconds; 0 when absent or not one.
inline std::int64_t millisecondes(const nlohmann::json& objet, std::string_view cle) {
  const nlohmann::json* m = membre(objet, cle);
  if (m == nullptr) return 0;
  if (m->is_number_unsigned()) {
    std::uint64_t v = m->get<std::uint64_t>();
    return v > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(v);
  }
  if (m->is_number_integer()) return m->get<std::int64_t>();
  return 0;
}

// Compact JSON text; invalid UTF-8 is replaced rather than thrown on.
inline std::string json_texte(const nlohmann::json& valeur) {
  return valeur.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace velmor
