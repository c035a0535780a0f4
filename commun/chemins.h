#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velmor {

// The user's documents folder; empty when the environment names none.
std::filesystem::path dossier_documents();

// The user's local application-data folder (LOCALAPPDATA on Windows); empty when the
// environment names none, in which case nothing is kept there.
std::filesystem::path dossier_donnees_locales();

// The system temporary folder; never empty.
std::filesystem::path dossier_temporaire();

// Where files saved for the user go: the documents folder, else the local
// application-data folder, else the temporary folder.
std::filesystem::path dossier_base_enregistrement();

// Paths from and to our UTF-8 texts. On Windows, narrow paths use the ANSI code page,
// so a plain std::string would garble any accented name.
std::filesystem::path chemin_utf8(std::string_view texte);
std::string texte_utf8(const std::filesystem::path& chemin);

}  // namespace velmor
