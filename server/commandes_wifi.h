#pragma once
// The six host commands that drive the sharing server. Each takes the page's arguments
// object and returns a JSON value: objects are handed to the page as their JSON text,
// null as null. A failure throws ErreurCommande whose what() is the French text the
// page's promise is rejected with.

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "server/wifi_runtime.h"

namespace velmor {

struct ErreurCommande : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// args: `port` integer 0..65535 (0: 47820), `snapshotJson` text (ignored when not JSON).
// Answers the status document: `actif`, `ip`, `port`, `url_base`, `sessions`, `revision`.
// Throws "Impossible d'ouvrir le port Wi-Fi local : …", "Adresse locale indisponible : …"
// or "Configuration socket impossible : …".
nlohmann::json demarrer_serveur_wifi(WifiRuntime& runtime, const nlohmann::json& args);

// args: none. Answers null; the listener is closed when it returns.
nlohmann::json arreter_serveur_wifi(WifiRuntime& runtime, const nlohmann::json& args);

// args: none. Answers the status document.
nlohmann::json etat_serveur_wifi(WifiRuntime& runtime, const nlohmann::json& args);

// args: `snapshotJson` text. Answers {`ok`: true, `revision`}.
// Throws "Snapshot JSON invalide : …".
nlohmann::json maj_snapshot_wifi(WifiRuntime& runtime, const nlohmann::json& args);

// args: none. Answers `mutations`, `comptes_maj`, `invitations_maj`, `sessions`, `revision`.
nlohmann::json tirer_mutations_wifi(WifiRuntime& runtime, const nlohmann::json& args);

// args: `token` text. Answers null.
nlohmann::json revoquer_session_wifi(WifiRuntime& runtime, const nlohmann::json& args);

}  // namespace velmor
