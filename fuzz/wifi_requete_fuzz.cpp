// libFuzzer target: raw bytes through the request parser and the router, as one
// connection would deliver them, without sockets. Checks that every answer is one of the
// statuses the server may give and that JSON answers are JSON.
//
// Input: first byte = read size (1..256), then up to three requests separated by
// "\n--\n", each on its own connection against the same state.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "server/api_wifi.h"
#include "server/transport.h"

namespace {

using nlohmann::json;
using namespace velmor;

class FluxMemoire : public Flux {
 public:
  FluxMemoire(std::string_view entree, std::size_t morceau) : entree_(entree), morceau_(morceau) {}
  std::ptrdiff_t lire(char* tampon, std::size_t taille) override {
    std::size_t n = std::min({taille, morceau_, entree_.size()});
    entree_.copy(tampon, n);
    entree_.remove_prefix(n);
    return static_cast<std::ptrdiff_t>(n);
  }
  bool ecrire(std::string_view octets, bool) override {
    sortie.append(octets);
    return true;
  }
  std::string sortie;

 private:
  std::string_view entree_;
  std::size_t morceau_;
};

json compte(std::string id, std::string identifiant, std::string role, bool premier_acces) {
  return {{"id", id},
          {"identifiant", identifiant},
          {"actif", true},
          {"role", role},
          {"sel_hex", "00"},
          {"pin_hash_hex", "aa"},
          {"mot_de_passe_hash_hex", ""},
          {"premier_acces", premier_acces}};
}

WifiState modele() {
  WifiState etat;
  appliquer_snapshot(
      etat, {{"comptes", {compte("c1", "patron", "proprietaire", false), compte("c2", "caisse", "operateur", true)}},
             {"invitations", {{{"code", "ABC"}, {"statut", "envoyee"}, {"collaborateur_id", "c2"}}}},
             {"structure", {{"nomOrganisme", "Maquis"}}},
             {"tables", {{"carte_boissons", {{{"id", "r1"}, {"version_enregistrement", 2}}}}, {"appro_casiers", 3}}},
             {"tombstones", json::array()}});
  // A known token, so inputs can reach the signed-in endpoints.
  etat.sessions.push_back({{"token", std::string(64, 't')},
                           {"compte_id", "c1"},
                           {"identifiant", "patron"},
                           {"role", "proprietaire"},
                           {"derniere_activite_ms", 1000},
                           {"expire_le_ms", 1000000000},
                           {"revoquee", false}});
  return etat;
}

WifiRuntime& runtime() {
  static WifiRuntime* r = [] {
    OptionsWifi options;
    options.horloge = [] { return std::int64_t{5000}; };
    options.chemin_etat = [](const std::string&) { return std::filesystem::path(); };
    options.dossier_secours.clear();
    options.ressources = [](std::string_view chemin) -> std::optional<FichierServi> {
      if (chemin == "index.html") return FichierServi{"<head></head></head>", "text/html"};
      if (chemin == "a.js") return FichierServi{"x", "text/javascript"};
      return std::nullopt;
    };
    return new WifiRuntime(std::move(options));
  }();
  return *r;
}

void verifier(const std::string& sortie) {
  if (sortie.empty()) return;
  if (sortie.rfind("HTTP/1.1 ", 0) != 0) std::abort();
  int statut = std::atoi(sortie.c_str() + 9);
  switch (statut) {
    case 200:
    case 204:
    case 400:
    case 401:
    case 403:
    case 404:
    case 405:
    case 409:
    case 413:
    case 429:
      break;
    default:
      std::abort();
  }
  std::size_t fin = sortie.find("\r\n\r\n");
  if (fin == std::string::npos) std::abort();
  std::string_view tete(sortie.data(), fin);
  if (tete.find("Content-Type: application/json") != std::string_view::npos &&
      !json::accept(sortie.begin() + static_cast<std::ptrdiff_t>(fin + 4), sortie.end()))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  if (taille == 0) return 0;
  std::size_t morceau = static_cast<std::size_t>(donnees[0]) + 1;
  std::string_view reste(reinterpret_cast<const char*>(donnees + 1), taille - 1);
  WifiRuntime& r = runtime();
  r.etat = modele();
  for (int i = 0; i < 3 && !reste.empty(); ++i) {
    std::size_t separation = reste.find("\n--\n");
    std::string_view une = reste.substr(0, separation);
    reste = separation == std::string_view::npos ? std::string_view() : reste.substr(separation + 4);
    FluxMemoire flux(une, morceau);
    traiter_connexion(flux, r);
    verifier(flux.sortie);
  }
  return 0;
}
