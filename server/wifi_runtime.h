#pragma once
// The one piece of host state the sharing commands and the server's threads share:
// the running flag and the sharing state behind its mutex.
//
// Create it once at start-up and keep it alive until the process ends; the destructor
// stops the server and waits for its threads (open connections are cut short).
//
//   velmor::OptionsWifi options;
//   options.ressources = [](std::string_view chemin) -> std::optional<velmor::FichierServi> {
//     auto r = velmor::trouver_ressource(chemin);
//     if (!r) return std::nullopt;
//     return velmor::FichierServi{std::move(r->octets), std::move(r->type_media)};
//   };
//   velmor::WifiRuntime runtime(std::move(options));

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "server/http/limites_connexion.h"
#include "server/wifi_state.h"

namespace velmor {

// A file served to devices: its bytes (decompressed) and its media type.
struct FichierServi {
  std::string octets;
  std::string type_media;
};

// A page file ready to send: its bytes, a gzip copy when that is smaller, and whether its
// name carries a content hash (then it never changes under that name).
struct FichierPrepare {
  std::shared_ptr<const std::string> octets;
  std::shared_ptr<const std::string> gzip;
  std::string type_media;
  bool immuable = false;
};

// Looks a page file up by its path from the page root ("index.html", "assets/x.js").
using SourceRessources = std::function<std::optional<FichierServi>(std::string_view chemin)>;

// Milliseconds since 1970-01-01 UTC.
using Horloge = std::function<std::int64_t()>;

std::int64_t horloge_systeme();

struct OptionsWifi {
  // The embedded copy of the page.
  SourceRessources ressources;
  // Development only: a folder that serves the files missing from the embedded copy
  // (a built page, "../dist" for instance). Empty, the default: nothing but the copy.
  std::filesystem::path dossier_secours;
  // Empty: chemin_etat_par_defaut.
  CheminEtat chemin_etat;
  // Empty: horloge_systeme.
  Horloge horloge;
  // Address the listener binds; devices on the network need all addresses. When left at
  // "0.0.0.0", an IPv4 address in the environment variable VELMOR_WIFI_ECOUTE replaces it
  // (end-to-end tests keep the server on 127.0.0.1).
  std::string adresse_ecoute = "0.0.0.0";
  // How many connections, from whom, for how long.
  LimitesConnexions connexions;
  // Page files with a content hash in their name cached for a year, text files sent
  // gzip-compressed to browsers that accept it. Off: every file no-store and as it is.
  bool pages_legeres = true;
};

class ServeurHttp;

struct WifiRuntime {
  explicit WifiRuntime(OptionsWifi options = {});
  ~WifiRuntime();
  WifiRuntime(const WifiRuntime&) = delete;
  WifiRuntime& operator=(const WifiRuntime&) = delete;

  // True while the server accepts connections.
  std::atomic<bool> actif{false};
  // Guards `etat` for the whole of each command and each API request.
  std::mutex verrou;
  WifiState etat;

  const OptionsWifi options;

  std::int64_t maintenant() const;
  // Call with `verrou` held: the path depends on the package identifier.
  std::filesystem::path fichier_etat() const;

  // With `verrou` held: when a change asked for it, the state file's bytes (see
  // preparer_sauvegarde). Then, `verrou` released, ecrire_etat writes them: writes follow
  // one another and an older one never replaces a newer.
  std::optional<SauvegardeEtat> preparer_etat();
  // False when the file could not be written: the caller asks for the next write to try again.
  bool ecrire_etat(const std::optional<SauvegardeEtat>& sauvegarde);

  // A page file as served, built once by `preparer` (compression included) and kept;
  // null when `preparer` finds nothing (not kept: the file may appear later).
  std::shared_ptr<const FichierPrepare> page_preparee(
      std::string_view chemin, const std::function<std::shared_ptr<const FichierPrepare>()>& preparer);

  // The connections' threads (serveur_http.cpp), from the first start to the end.
  std::unique_ptr<ServeurHttp> serveur;

 private:
  std::uint64_t sauvegardes_preparees_ = 0;  // under `verrou`
  std::mutex fichier_verrou_;
  std::uint64_t sauvegarde_ecrite_ = 0;  // under fichier_verrou_
  std::mutex pages_verrou_;
  std::map<std::string, std::shared_ptr<const FichierPrepare>, std::less<>> pages_;
};

}  // namespace velmor
