/*
 * Routes the /api/wifi/ JSON endpoints. est_route_api decides which method and path pairs are API
 * calls. taille_corps_max and refus_avant_corps judge a request from its head alone, before any
 * body is read. repondre_api then dispatches a decoded request to the sign-in, session or
 * replication handler. The head check takes the runtime's mutex only around the session check,
 * while repondre_api runs with that mutex already held by its caller.
 */
#include "server/api_wifi.h"

#include <mutex>

#include "commun/signaler.h"
#include "server/api_connexion.h"
#include "server/api_outils.h"
#include "server/api_replication.h"
#include "server/http/limites_http.h"
#include "server/limites_api.h"

namespace velmor {

using nlohmann::json;

std::size_t taille_corps_max(const Requete& tete) {
  // Only a POST to an API route can carry a body; any other request gets zero, so any declared
  // length above zero is refused with 413 by refus_avant_corps.
  if (tete.methode != "POST" || !est_route_api(tete.methode, tete.chemin)) return 0;
  return tete.chemin == "/api/wifi/mutate" ? kCorpsMax : kCorpsSansSessionMax;
}

std::optional<ReponseHttp> refus_avant_corps(const Requete& tete, WifiRuntime& runtime) {
  if (tete.longueur_contenu > taille_corps_max(tete))
    return refus(413, "Requête trop volumineuse pour l'appareil maître.");
  // Checking the session from the head refuses an unsigned change, with the session check's own
  // error, before a body of up to kCorpsMax bytes is read.
  if (tete.methode == "POST" && tete.chemin == "/api/wifi/mutate") {
    // Held only for the check, since this function is called without the state's mutex.
    std::lock_guard verrou(runtime.verrou);
    auto verif = verifier_session(runtime.etat, tete.jeton, runtime.maintenant());
    if (!verif) return refus(verif.erreur());
  }
  return std::nullopt;
}

bool est_route_api(std::string_view methode, std::string_view chemin) {
  if (methode == "GET")
    return chemin == "/api/wifi/info" || chemin == "/api/wifi/salt" || chemin == "/api/wifi/snapshot" ||
           chemin == "/api/wifi/changements";
  if (methode == "POST")
    return chemin == "/api/wifi/rejoindre" || chemin == "/api/wifi/login" || chemin == "/api/wifi/mutate" ||
           chemin == "/api/wifi/logout";
  return false;
}

ReponseHttp repondre_api(const Requete& requete, const json& corps, WifiState& etat, const OptionsWifi& options) {
  try {
    // The clock is read once per request, so every step of a handler sees the same time; with no
    // horloge set, horloge_systeme is used.
    std::int64_t maintenant = options.horloge ? options.horloge() : horloge_systeme();
    const std::string& c = requete.chemin;
    if (c == "/api/wifi/info") return api_info(requete, etat, maintenant);
    if (c == "/api/wifi/salt") return api_salt(requete, etat, maintenant);
    if (c == "/api/wifi/rejoindre") return api_rejoindre(requete, corps, etat, maintenant);
    if (c == "/api/wifi/login") return api_login(requete, corps, etat, maintenant);
    if (c == "/api/wifi/snapshot") return api_snapshot(requete, etat, maintenant);
    if (c == "/api/wifi/changements") return api_changements(requete, etat, maintenant);
    if (c == "/api/wifi/mutate") return api_mutate(requete, corps, etat, maintenant);
    // Logout takes neither the body nor the clock.
    if (c == "/api/wifi/logout") return api_logout(requete, etat);
    return refus(404, "Adresse inconnue sur l'appareil maître.");
  } catch (...) {
    // Handlers check before they change anything, so a surprise here leaves the state whole.
    signaler_exception();
    return refus(400, "Requête impossible à traiter sur l'appareil maître.");
  }
}

}  // namespace velmor
