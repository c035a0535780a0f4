#include "server/routage.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "server/api_outils.h"
#include "server/api_wifi.h"
#include "server/fichiers_statiques.h"
#include "server/http/serveur_http.h"
#include "commun/gzip.h"
#include "commun/signaler.h"

namespace velmor {

namespace {

// Below this size an answer gains nothing worth the work of compressing it.
constexpr std::size_t kCompressionDes = 1024;

// A large API answer leaves gzip-compressed to a device that accepts it, out of the mutex.
ReponseHttp compresser_si_utile(ReponseHttp reponse, bool accepte) {
  if (!accepte || reponse.taille() < kCompressionDes) return reponse;
  reponse.entetes.emplace_back("Vary", "Accept-Encoding");
  auto gzip = compresser_gzip(reponse.corps_complet(), kCompressionRapide);
  if (!gzip) return reponse;
  reponse.corps = std::move(*gzip);
  reponse.suite.clear();
  reponse.entetes.emplace_back("Content-Encoding", "gzip");
  return reponse;
}

constexpr const char* kMessageDisqueRefuse =
    "L'appareil maître n'a pas pu enregistrer la modification sur son disque (disque plein ?) : elle reste sur ce "
    "téléphone et sera renvoyée.";

}  // namespace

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
      if (!runtime.ecrire_etat(sauvegarde)) {
        {
          std::lock_guard verrou(runtime.verrou);
          runtime.etat.sauvegarde_demandee = true;
        }
        // Never an OK for a change the disk did not take: the phone keeps it and sends it again,
        // and the next write that succeeds answers it.
        if (requete.chemin == "/api/wifi/mutate" && reponse.statut == 200) return refus(503, kMessageDisqueRefuse);
      }
      return compresser_si_utile(std::move(reponse), requete.accepte_gzip);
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
        .corps_max = [](const Requete& tete) { return taille_corps_max(tete); },
        // A change is read only once its session is known.
        .verifier_avant_corps =
            [](const Requete& tete) { return tete.methode == "POST" && tete.chemin == "/api/wifi/mutate"; },
        .refus_avant_corps = [&runtime](const Requete& tete) { return refus_avant_corps(tete, runtime); },
        .repondre = [&runtime](const Requete& requete) { return repondre(requete, runtime); },
        .refuser = [](const Erreur& erreur) { return refus(erreur); },
    };
    runtime.serveur = std::make_unique<ServeurHttp>(runtime.options.connexions, std::move(gestionnaire));
  }
  return *runtime.serveur;
}

void lancer_boucle_acceptation(WifiRuntime& runtime, Ecoute ecoute) {
  std::string annoncee;
  {
    std::lock_guard verrou(runtime.verrou);
    annoncee = runtime.etat.ip;
  }
  // Devices use the announced address, the window and tests the loopback names; a listener
  // bound to one address is reached there too.
  std::vector<std::string> hotes = hotes_admis(annoncee, ecoute.port);
  for (const std::string& h : hotes_admis(runtime.options.adresse_ecoute, ecoute.port))
    if (std::find(hotes.begin(), hotes.end(), h) == hotes.end()) hotes.push_back(h);
  // End-to-end tests reach a server kept on 127.0.0.1 under a name of their own, as a phone
  // reaches it on the network (not a secure context): that name, when the environment sets
  // one, is answered too.
  if (const char* nom = std::getenv("VELMOR_WIFI_HOTE"); nom != nullptr && *nom != '\0')
    hotes.push_back(std::string(nom) + ":" + std::to_string(ecoute.port));
  ServeurHttp& serveur = serveur_connexions(runtime);
  serveur.admettre_hotes(std::move(hotes));
  serveur.ecouter(ecoute.socket);
}

void arreter_boucle_acceptation(WifiRuntime& runtime) {
  runtime.actif.store(false);
  if (runtime.serveur) runtime.serveur->fermer_ecoute();
}

}  // namespace velmor
