#include "server/fichiers_statiques.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "commun/type_media.h"
#include "server/json_outils.h"

namespace velmor {

namespace fs = std::filesystem;

namespace {

ReponseHttp texte_brut(int statut, std::string corps) { return ReponseHttp{statut, "text/plain", std::move(corps)}; }

std::optional<std::string> lire_secours(const fs::path& dossier, std::string_view relatif) {
  if (dossier.empty() || relatif.find('\0') != std::string_view::npos) return std::nullopt;
  fs::path chemin = dossier / fs::path(std::string(relatif));
  std::error_code ec;
  if (!fs::is_regular_file(chemin, ec)) return std::nullopt;
  std::ifstream entree(chemin, std::ios::binary);
  if (!entree) return std::nullopt;
  std::string octets((std::istreambuf_iterator<char>(entree)), std::istreambuf_iterator<char>());
  if (entree.bad()) return std::nullopt;
  return octets;
}

std::optional<FichierServi> trouver(std::string_view relatif, const OptionsWifi& options) {
  if (options.ressources) {
    if (auto f = options.ressources(relatif)) return f;
  }
  if (auto octets = lire_secours(options.dossier_secours, relatif))
    return FichierServi{std::move(*octets), type_media(relatif)};
  return std::nullopt;
}

ReponseHttp page_index(const OptionsWifi& options) {
  auto index = trouver("index.html", options);
  if (!index) return texte_brut(404, "index.html introuvable");
  return ReponseHttp{200, "text/html; charset=utf-8", marquer_page(utf8_repare(index->octets))};
}

}  // namespace

std::string marquer_page(std::string_view html) {
  static constexpr std::string_view kFinTete = "</head>";
  if (html.find(kFinTete) == std::string_view::npos) return std::string(kMarqueurSecondaire) + std::string(html);
  std::string sortie;
  sortie.reserve(html.size() + 2 * kMarqueurSecondaire.size());
  std::size_t debut = 0;
  for (std::size_t i; (i = html.find(kFinTete, debut)) != std::string_view::npos;) {
    sortie.append(html.substr(debut, i - debut));
    sortie.append(kMarqueurSecondaire);
    sortie.append(kFinTete);
    debut = i + kFinTete.size();
  }
  sortie.append(html.substr(debut));
  return sortie;
}

ReponseHttp servir_statique(std::string_view chemin, const OptionsWifi& options) {
  std::string_view relatif = chemin;
  while (!relatif.empty() && relatif.front() == '/') relatif.remove_prefix(1);

  if (chemin == "/" || chemin == "/rejoindre-equipe" || chemin.starts_with("/rejoindre-equipe/") ||
      relatif.find('.') == std::string_view::npos)
    return page_index(options);

  if (relatif.find("..") != std::string_view::npos) return texte_brut(404, "Not Found");
  auto fichier = trouver(relatif, options);
  if (!fichier) return texte_brut(404, "Not Found");
  return ReponseHttp{200, std::move(fichier->type_media), std::move(fichier->octets)};
}

}  // namespace velmor
