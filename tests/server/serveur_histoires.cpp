// The sharing server alone on 127.0.0.1, driven like the window drives it: one JSON command per
// line on stdin ({"commande", "args"}), one JSON answer per line on stdout ({"ok": value} or
// {"erreur": text}). For the page's many-device tests; never shipped.
//
// Besides the six host commands, test-only commands:
//   reinitialiser_test            every table, change, session and conflict forgotten
//   sessions_test {sessions: [{token, identifiant}]}
//                                 signed-in sessions for accounts of the last snapshot
//   etat_test {table}             that table's records, the changes not pulled yet and the
//                                 number of changes accepted
#include <cstdint>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "server/commandes_wifi.h"
#include "server/wifi_runtime.h"

using nlohmann::json;
using namespace velmor;

namespace {

constexpr std::int64_t kJourMs = 24LL * 3600 * 1000;

json sessions_test(WifiRuntime& runtime, const json& args) {
  std::lock_guard verrou(runtime.verrou);
  std::int64_t maintenant = runtime.maintenant();
  for (const json& s : args.value("sessions", json::array())) {
    std::string identifiant = s.value("identifiant", "");
    for (const json& c : runtime.etat.comptes) {
      if (c.value("identifiant", "") != identifiant) continue;
      runtime.etat.sessions.push_back(json{{"token", s.value("token", "")},
                                           {"compte_id", c.value("id", "")},
                                           {"identifiant", identifiant},
                                           {"nom_complet", c.value("nom_complet", identifiant)},
                                           {"role", c.value("role", "operateur")},
                                           {"device_label", "test"},
                                           {"cree_le_ms", maintenant},
                                           {"derniere_activite_ms", maintenant},
                                           {"expire_le_ms", maintenant + kJourMs},
                                           {"revoquee", false}});
    }
  }
  return nullptr;
}

json reinitialiser_test(WifiRuntime& runtime) {
  std::lock_guard verrou(runtime.verrou);
  WifiState& e = runtime.etat;
  e.tables = json::object();
  e.tombstones = json::array();
  e.conflits = json::array();
  e.sessions = json::array();
  e.mutations = json::array();
  e.applied_op_uuids.clear();
  e.comptes_modifies = false;
  e.invitations_modifiees = false;
  e.invalider_cache();
  ++e.revision;
  return nullptr;
}

json etat_test(WifiRuntime& runtime, const json& args) {
  std::lock_guard verrou(runtime.verrou);
  const WifiState& e = runtime.etat;
  std::string table = args.value("table", "");
  json lignes = e.tables.contains(table) ? e.tables[table] : json::array();
  return json{{"tables", lignes}, {"mutations", e.mutations.size()}, {"appliques", e.applied_op_uuids.size()}};
}

Resultat<json> executer(WifiRuntime& runtime, const std::string& commande, const json& args) {
  if (commande == "demarrer_serveur_wifi") return demarrer_serveur_wifi(runtime, args);
  if (commande == "arreter_serveur_wifi") return arreter_serveur_wifi(runtime, args);
  if (commande == "etat_serveur_wifi") return etat_serveur_wifi(runtime, args);
  if (commande == "maj_snapshot_wifi") return maj_snapshot_wifi(runtime, args);
  if (commande == "maj_changements_wifi") return maj_changements_wifi(runtime, args);
  if (commande == "tirer_mutations_wifi") return tirer_mutations_wifi(runtime, args);
  if (commande == "revoquer_session_wifi") return revoquer_session_wifi(runtime, args);
  if (commande == "sessions_test") return sessions_test(runtime, args);
  if (commande == "reinitialiser_test") return reinitialiser_test(runtime);
  if (commande == "etat_test") return etat_test(runtime, args);
  return echec("Commande inconnue : " + commande);
}

}  // namespace

int main() {
  OptionsWifi options;
  options.ressources = [](std::string_view) { return std::nullopt; };
  // No state file: each run starts afresh and leaves nothing behind.
  options.chemin_etat = [](const std::string&) { return std::filesystem::path(); };
  options.adresse_ecoute = "127.0.0.1";
  WifiRuntime runtime(std::move(options));

  std::string ligne;
  while (std::getline(std::cin, ligne)) {
    json demande = json::parse(ligne, nullptr, false);
    json reponse;
    if (!demande.is_object()) {
      reponse = json{{"erreur", "Commande illisible."}};
    } else {
      try {
        auto r = executer(runtime, demande.value("commande", ""), demande.value("args", json::object()));
        reponse = r ? json{{"ok", *r}} : json{{"erreur", r.erreur().message}};
      } catch (const std::exception& e) {
        reponse = json{{"erreur", e.what()}};
      }
    }
    std::cout << reponse.dump(-1, ' ', false, json::error_handler_t::replace) << '\n' << std::flush;
  }
  return 0;
}
