#pragma once
// Small Windows helpers: UTF-8 (our texts) to UTF-16 (Windows' wide calls) and back,
// error texts, known folders. Windows only.

#include <filesystem>
#include <string>
#include <string_view>

struct _GUID;  // the system's GUID, as FOLDERID_… are declared

namespace velmor {

std::wstring vers_utf16(std::string_view utf8);
std::string vers_utf8(std::wstring_view utf16);

// The system's description of a Windows or Winsock error code, in the system's language.
std::string texte_erreur_windows(unsigned long code);

// A known folder (FOLDERID_…); empty when the system names none.
std::filesystem::path dossier_connu(const _GUID& identifiant);

}  // namespace velmor
