/*
 * Serves the page's files to devices. A path is looked up first through options.ressources and
 * then in options.dossier_secours on disk. The file is prepared once and cached by the runtime
 * under its relative path: a gzip copy is made for larger text types, and hashed asset names are
 * flagged immutable. Extensionless paths and the team-join routes all receive index.html, which is
 * marked with kMarqueurSecondaire before caching. envoyer either copies the body plainly or shares
 * the prepared buffers with cache and encoding headers, depending on options.pages_legeres.
 */
#include "server/fichiers_statiques.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "commun/gzip.h"
#include "commun/type_media.h"
#include "server/json_outils.h"

namespace velmor {

namespace fs = std::filesystem;

namespace {

ReponseHttp texte_brut(int statut, std::string corps) { return ReponseHttp{statut, "text/plain", std::move(corps)}; }

std::optional<std::string> lire_secours(const fs::path& dossier, std::string_view relatif) {
  // Without a fallback folder, or for a path holding a NUL byte, there is no disk lookup.
  if (dossier.empty() || relatif.find('\0') != std::string_view::npos) return std::nullopt;
  fs::path chemin = dossier / fs::path(std::string(relatif));
  std::error_code ec;
  // The error_code overload turns a missing file, a directory or a status error into "not found"
  // instead of an exception.
  if (!fs::is_regular_file(chemin, ec)) return std::nullopt;
  std::ifstream entree(chemin, std::ios::binary);
  if (!entree) return std::nullopt;
  std::string octets((std::istreambuf_iterator<char>(entree)), std::istreambuf_iterator<char>());
  // Reaching the end of the file is expected; only bad() marks a failed read.
  if (entree.bad()) return std::nullopt;
  return octets;
}

std::optional<FichierServi> trouver(std::string_view relatif, const OptionsWifi& options) {
  if (options.ressources) {
    // Disk is consulted only when the resources have no such file.
    if (auto f = options.ressources(relatif)) return f;
  }
  if (auto octets = lire_secours(options.dossier_secours, relatif))
    return FichierServi{std::move(*octets), type_media(relatif)};
  return std::nullopt;
}

bool est_texte(std::string_view type) {
  return type.starts_with("text/") || type.find("javascript") != std::string_view::npos ||
         type.find("json") != std::string_view::npos || type.find("xml") != std::string_view::npos;
}

std::shared_ptr<const FichierPrepare> preparer(std::string octets, std::string type, bool immuable) {
  auto fichier = std::make_shared<FichierPrepare>();
  // Small files gain little and cost a header.
  if (est_texte(type) && octets.size() >= 1024) {
    if (auto g = compresser_gzip(octets); g && g->size() < octets.size())
      fichier->gzip = std::make_shared<const std::string>(std::move(*g));
  }
  fichier->octets = std::make_shared<const std::string>(std::move(octets));
  fichier->type_media = std::move(type);
  fichier->immuable = immuable;
  return fichier;
}

// As it leaves: the compressed copy when the browser takes it, and a year in the browser's
// cache for a name that changes with the content.
ReponseHttp envoyer(const FichierPrepare& fichier, bool accepte_gzip, bool pages_legeres) {
  ReponseHttp r{200, fichier.type_media, {}};
  // Without pages_legeres the body is copied into corps, with no gzip, cache or Vary header.
  if (!pages_legeres) {
    r.corps = *fichier.octets;
    return r;
  }
  if (fichier.immuable) r.cache_control = "public, max-age=31536000, immutable";
  if (fichier.gzip) {
    // Vary is sent whenever a gzip copy exists, even to a browser that did not take it, because
    // the answer for that address depends on Accept-Encoding.
    r.entetes.emplace_back("Vary", "Accept-Encoding");
    if (accepte_gzip) r.entetes.emplace_back("Content-Encoding", "gzip");
  }
  // The prepared buffer is shared through suite, not copied into the body.
  r.suite.push_back(accepte_gzip && fichier.gzip ? fichier.gzip : fichier.octets);
  return r;
}

ReponseHttp page_index(bool accepte_gzip, WifiRuntime& runtime) {
  auto index = runtime.page_preparee("index.html", [&]() -> std::shared_ptr<const FichierPrepare> {
    auto f = trouver("index.html", runtime.options);
    if (!f) return nullptr;
    // The UTF-8 repair and the marker are applied before preparation, so the cached copy and its
    // gzip both carry the marker; the index is never flagged immutable.
    return preparer(marquer_page(utf8_repare(f->octets)), "text/html; charset=utf-8", false);
  });
  if (!index) return texte_brut(404, "index.html introuvable");
  return envoyer(*index, accepte_gzip, runtime.options.pages_legeres);
}

}  // namespace

std::string marquer_page(std::string_view html) {
  static constexpr std::string_view kFinTete = "</head>";
  // "<p>x</p>" becomes the marker followed by "<p>x</p>"; a text with two "</head>" gets the
  // marker before each of them.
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

bool nom_avec_empreinte(std::string_view relatif) {
  // The build names them assets/<name>-<8 characters of hash>.<extension>.
  if (!relatif.starts_with("assets/")) return false;
  std::size_t point = relatif.rfind('.');
  // point < 9 leaves room for the dash and 8 characters; a '/' after the dot means the dot belongs
  // to a folder. For "assets/app-1a2B3c4D.js" the dot is at 19 and index 10 holds the dash.
  if (point == std::string_view::npos || point < 9 || relatif.find('/', point) != std::string_view::npos) return false;
  if (relatif[point - 9] != '-') return false;
  for (char c : relatif.substr(point - 8, 8))
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
  return true;
}

ReponseHttp servir_statique(std::string_view chemin, bool accepte_gzip, WifiRuntime& runtime) {
  const OptionsWifi& options = runtime.options;
  std::string_view relatif = chemin;
  while (!relatif.empty() && relatif.front() == '/') relatif.remove_prefix(1);

  // Any path without a dot anywhere loads the index, so routes handled in the page work on reload;
  // this test comes before the ".." test.
  if (chemin == "/" || chemin == "/rejoindre-equipe" || chemin.starts_with("/rejoindre-equipe/") ||
      relatif.find('.') == std::string_view::npos)
    return page_index(accepte_gzip, runtime);

  // Any ".." gets 404 before lookup, including a plain file name such as "a..b.js".
  if (relatif.find("..") != std::string_view::npos) return texte_brut(404, "Not Found");
  auto fichier = runtime.page_preparee(relatif, [&]() -> std::shared_ptr<const FichierPrepare> {
    auto f = trouver(relatif, options);
    if (!f) return nullptr;
    return preparer(std::move(f->octets), std::move(f->type_media), nom_avec_empreinte(relatif));
  });
  if (!fichier) return texte_brut(404, "Not Found");
  return envoyer(*fichier, accepte_gzip, options.pages_legeres);
}

}  // namespace velmor
