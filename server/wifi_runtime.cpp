#include "server/wifi_runtime.h"

#include <chrono>
#include <cstdlib>

#include "server/http/serveur_http.h"
#include "server/http/transport.h"

namespace velmor {

std::int64_t horloge_systeme() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
  return ms < 0 ? 0 : static_cast<std::int64_t>(ms);
}

namespace {

OptionsWifi completer(OptionsWifi options) {
  if (!options.horloge) options.horloge = horloge_systeme;
  if (!options.chemin_etat) options.chemin_etat = chemin_etat_par_defaut;
  // End-to-end tests of the whole application keep the server on the loopback address.
  const char* adresse = std::getenv("VELMOR_WIFI_ECOUTE");
  if (adresse != nullptr && options.adresse_ecoute == "0.0.0.0" && lire_ipv4(adresse)) options.adresse_ecoute = adresse;
  // Benchmarks measure the page's weight as it was, without caching nor compression.
  const char* legeres = std::getenv("VELMOR_WIFI_PAGES_LEGERES");
  if (legeres != nullptr && std::string_view(legeres) == "0") options.pages_legeres = false;
  return options;
}

}  // namespace

WifiRuntime::WifiRuntime(OptionsWifi opts) : options(completer(std::move(opts))) {}

WifiRuntime::~WifiRuntime() {
  actif.store(false);
  if (serveur) serveur->fermer_ecoute();
  // Every connection thread ends before the state goes away.
  serveur.reset();
}

std::int64_t WifiRuntime::maintenant() const { return options.horloge(); }

std::filesystem::path WifiRuntime::fichier_etat() const { return options.chemin_etat(etat.identifiant_paquet); }

std::optional<SauvegardeEtat> WifiRuntime::preparer_etat() {
  if (!etat.sauvegarde_demandee) return std::nullopt;
  auto sauvegarde = preparer_sauvegarde(etat, fichier_etat(), maintenant());
  if (sauvegarde) sauvegarde->numero = ++sauvegardes_preparees_;
  return sauvegarde;
}

bool WifiRuntime::ecrire_etat(const std::optional<SauvegardeEtat>& sauvegarde) {
  if (!sauvegarde) return true;
  std::lock_guard garde(fichier_verrou_);
  // A newer state already on disk holds this one.
  if (sauvegarde->numero <= sauvegarde_ecrite_) return true;
  if (!ecrire_sauvegarde(*sauvegarde)) return false;
  sauvegarde_ecrite_ = sauvegarde->numero;
  return true;
}

std::shared_ptr<const FichierPrepare> WifiRuntime::page_preparee(
    std::string_view chemin, const std::function<std::shared_ptr<const FichierPrepare>()>& preparer) {
  {
    std::lock_guard garde(pages_verrou_);
    if (auto it = pages_.find(chemin); it != pages_.end()) return it->second;
  }
  // Built outside the lock: two first requests may both build it, and one copy is kept.
  auto fichier = preparer();
  if (!fichier) return nullptr;
  std::lock_guard garde(pages_verrou_);
  return pages_.try_emplace(std::string(chemin), std::move(fichier)).first->second;
}

}  // namespace velmor
