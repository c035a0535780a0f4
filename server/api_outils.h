#pragma once
// What every device API handler uses: JSON answers and refusals, the request's body and
// query, and the times written in records.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "commun/resultat.h"
#include "server/http/requete.h"
#include "server/json_outils.h"
#include "server/wifi_state.h"

namespace velmor {

inline ReponseHttp reponse_json(int statut, const nlohmann::json& valeur) {
  return ReponseHttp{statut, kTypeJson, json_texte(valeur)};
}

inline ReponseHttp refus(int statut, std::string_view erreur) {
  return reponse_json(statut, nlohmann::json{{"ok", false}, {"erreur", erreur}});
}
inline ReponseHttp refus(const Erreur& erreur) { return refus(erreur.statut, erreur.message); }

// The state file is written by the caller once the mutex is released.
inline void sauver(WifiState& etat) { etat.sauvegarde_demandee = true; }

// Anything but a JSON object (invalid, empty, another kind of value, or nested deeper
// than kProfondeurJsonMax) reads as {}.
nlohmann::json lire_corps_json(std::string_view corps);

// Value of the first query pair named exactly `nom`, '+' and %XX decoded, invalid UTF-8
// replaced; empty when absent.
std::string parametre_requete(std::string_view requete, std::string_view nom);

// YYYY-MM-DDTHH:MM:SS.mmmZ in UTC.
std::string horodatage_iso(std::int64_t ms);
// Whether `t` has exactly that form (digits where digits go).
bool est_horodatage_iso(std::string_view t);

}  // namespace velmor
