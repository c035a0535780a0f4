/*
 * Chooses the folder for saved files by falling back from documents to local application data to
 * the temporary folder. It also converts between paths and UTF-8 text by going through char8_t,
 * which bypasses the narrow code page.
 */
#include "commun/chemins.h"

namespace velmor {

std::filesystem::path dossier_base_enregistrement() {
  if (std::filesystem::path documents = dossier_documents(); !documents.empty()) return documents;
  if (std::filesystem::path donnees = dossier_donnees_locales(); !donnees.empty()) return donnees;
  return dossier_temporaire();
}

std::filesystem::path chemin_utf8(std::string_view texte) {
  // Reinterpreting the bytes as char8_t makes the path constructor decode them as UTF-8.
  return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(texte.data()), texte.size()));
}

std::string texte_utf8(const std::filesystem::path& chemin) {
  const std::u8string texte = chemin.u8string();
  return std::string(texte.begin(), texte.end());
}

}  // namespace velmor
