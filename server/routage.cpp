#include "server/routage.h"

#include <mutex>

#include "server/api_wifi.h"
#include "server/fichiers_statiques.h"
#include "server/signaler.h"

namespace velmor {

ReponseHttp repondre(const Requete& requete, WifiRuntime& runtime) {
  try {
    if (requete.methode == "OPTIONS") return ReponseHttp{204, "text/plain", {}};
    if (est_route_api(requete.methode, requete.chemin)) {
      // A change without a session is refused before its body is parsed.
      if (auto refus = refus_avant_corps(requete, runtime)) return std::move(*refus);
      nlohmann::json corps = requete.methode == "POST" ? lire_corps_json(requete.corps) : nlohmann::json::object();
      ReponseHttp reponse;
      std::optional<SauvegardeEtat> sauvegarde;
      {
        std::lock_guard verrou(runtime.verrou);
        reponse = repondre_api(requete, corps, runtime.etat, runtime.options);
        sauvegarde = runtime.preparer_etat();
      }
      // On disk before the answer leaves, so a repeated change is still known after a crash.
      runtime.ecrire_etat(sauvegarde);
      return reponse;
    }
    if (requete.methode == "GET" || requete.methode == "HEAD")
      return servir_statique(requete.chemin, requete.accepte_gzip, runtime);
    return ReponseHttp{405, "text/plain", "Method Not Allowed"};
  } catch (...) {
    // Out of memory and the like: refuse this request and keep serving.
    signaler_exception();
    return ReponseHttp{400, "application/json; charset=utf-8",
                       R"({"erreur":"Requête impossible à traiter sur l'appareil maître.","ok":false})"};
  }
}

}  // namespace velmor
