/*
 * Keeps the sharing port in a small JSON file of the form {"port": n}. port_a_reprendre reads it,
 * garder_port_partage replaces it and oublier_port_partage deletes it. An empty path turns all
 * three off: reading gives no port, and writing or deleting succeeds without touching the disk.
 */
#include "reprise_partage.h"

#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "commun/chemins.h"
#include "server/http/plateforme.h"

namespace velmor {

namespace fs = std::filesystem;
using nlohmann::json;

fs::path fichier_reprise_partage(const fs::path& dossier_donnees) { return dossier_donnees / "partage_wifi.json"; }

std::optional<std::uint16_t> port_a_reprendre(const fs::path& fichier) {
  if (fichier.empty()) return std::nullopt;
  std::ifstream entree(fichier, std::ios::binary);
  if (!entree) return std::nullopt;
  std::string contenu((std::istreambuf_iterator<char>(entree)), std::istreambuf_iterator<char>());
  // Parsed without exceptions, so unreadable or non-object content simply yields no port.
  json doc = json::parse(contenu, nullptr, false);
  if (!doc.is_object()) return std::nullopt;
  auto port = doc.find("port");
  // Only an unsigned integer from 1 to 65535 is taken. A negative, fractional or 70000 value gives
  // nothing rather than a truncated port.
  if (port == doc.end() || !port->is_number_unsigned()) return std::nullopt;
  const auto valeur = port->get<std::uint64_t>();
  if (valeur == 0 || valeur > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(valeur);
}

Resultat<> garder_port_partage(const fs::path& fichier, std::uint16_t port) {
  if (fichier.empty()) return {};
  if (!plateforme::remplacer_fichier(fichier, json{{"port", port}}.dump()))
    return echec("Impossible de garder le port du partage Wi-Fi dans " + texte_utf8(fichier));
  return {};
}

Resultat<> oublier_port_partage(const fs::path& fichier) {
  if (fichier.empty()) return {};
  std::error_code code;
  // With an error code, removing a missing file is not an error, so a second stop also succeeds.
  fs::remove(fichier, code);
  if (code) return echec("Impossible d'effacer " + texte_utf8(fichier));
  return {};
}

}  // namespace velmor
