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
      nlohmann::json corps = requete.methode == "POST" ? lire_corps_json(requete.corps) : nlohmann::json::object();
      std::lock_guard verrou(runtime.verrou);
      return repondre_api(requete, corps, runtime.etat, runtime.options);
    }
    if (requete.methode == "GET" || requete.methode == "HEAD") return servir_statique(requete.chemin, runtime.options);
    return ReponseHttp{405, "text/plain", "Method Not Allowed"};
  } catch (...) {
    // Out of memory and the like: refuse this request and keep serving.
    signaler_exception();
    return ReponseHttp{400, "application/json; charset=utf-8",
                       R"({"erreur":"Requête impossible à traiter sur l'appareil maître.","ok":false})"};
  }
}

}  // namespace velmor
