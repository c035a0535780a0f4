#include "server/routage.h"

#include <mutex>

#include "server/api_wifi.h"
#include "server/fichiers_statiques.h"
#include "server/http/serveur_http.h"
#include "commun/signaler.h"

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

ServeurHttp& serveur_connexions(WifiRuntime& runtime) {
  if (!runtime.serveur) {
    Gestionnaire gestionnaire{
        .refus_tete = [](const Requete& tete) { return refus_taille(tete); },
        // A change is read only once its session is known.
        .verifier_avant_corps =
            [](const Requete& tete) { return tete.methode == "POST" && tete.chemin == "/api/wifi/mutate"; },
        .refus_avant_corps = [&runtime](const Requete& tete) { return refus_avant_corps(tete, runtime); },
        .repondre = [&runtime](const Requete& requete) { return repondre(requete, runtime); },
    };
    runtime.serveur = std::make_unique<ServeurHttp>(runtime.options.connexions, std::move(gestionnaire));
  }
  return *runtime.serveur;
}

void lancer_boucle_acceptation(WifiRuntime& runtime, Ecoute ecoute) { serveur_connexions(runtime).ecouter(ecoute.socket); }

void arreter_boucle_acceptation(WifiRuntime& runtime) {
  runtime.actif.store(false);
  if (runtime.serveur) runtime.serveur->fermer_ecoute();
}

}  // namespace velmor
