#pragma once
// The host commands that drive the sharing server. Each takes the page's arguments
// object and returns a JSON value (objects are handed to the page as their JSON text,
// null as null) or the French text the page's promise is rejected with.

#include <nlohmann/json.hpp>

#include "commun/resultat.h"
#include "server/wifi_runtime.h"

namespace velmor {

// args: `port` integer 0..65535 (0: 47820), `snapshotJson` text (ignored when not JSON).
// Answers the status document: `actif`, `ip`, `port`, `url_base`, `sessions`, `revision`.
// Fails with "Impossible d'ouvrir le port Wi-Fi local : …", "Adresse locale indisponible : …"
// or "Configuration socket impossible : …".
Resultat<nlohmann::json> demarrer_serveur_wifi(WifiRuntime& runtime, const nlohmann::json& args);

// args: none. Answers null; the listener is closed when it returns.
Resultat<nlohmann::json> arreter_serveur_wifi(WifiRuntime& runtime, const nlohmann::json& args);

// args: none. Answers the status document, whose `identifiants_verrouilles` lists the
// identifiers locked after too many wrong sign-ins: `identifiant`, `echecs`, `verrouille_le_ms`,
// `compte_existant` (false for a name no account had: someone guessing names).
Resultat<nlohmann::json> etat_serveur_wifi(WifiRuntime& runtime, const nlohmann::json& args);

// args: `snapshotJson` text. Answers {`ok`: true, `revision`}.
// Fails with "Snapshot JSON invalide : …".
Resultat<nlohmann::json> maj_snapshot_wifi(WifiRuntime& runtime, const nlohmann::json& args);
// args: `changementsJson` text: {fiches: {table: [records]}, supprimees: [{table, id}],
// tombstones, conflits}. Answers {`ok`: true, `revision`}.
Resultat<nlohmann::json> maj_changements_wifi(WifiRuntime& runtime, const nlohmann::json& args);

// args: none. Answers `mutations`, `comptes_maj`, `invitations_maj`, `sessions`, `revision`,
// `tentatives_code`, and `identifiants_verrouilles` (as in the status document) while any is locked.
Resultat<nlohmann::json> tirer_mutations_wifi(WifiRuntime& runtime, const nlohmann::json& args);

// args: `token` text. Answers null.
Resultat<nlohmann::json> revoquer_session_wifi(WifiRuntime& runtime, const nlohmann::json& args);

// args: `identifiant` text. Lifts the identifier's lock after too many wrong sign-ins, and
// its budget. Answers {`ok`: true}. Fails with "Ce compte n'est pas verrouillé sur l'appareil maître."
Resultat<nlohmann::json> lever_verrou_wifi(WifiRuntime& runtime, const nlohmann::json& args);

}  // namespace velmor
