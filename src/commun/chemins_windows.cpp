// Windows answers for the platform folders: the known-folder API, so a redirected or
// renamed Documents folder is honoured.
#include <shlobj.h>
#include <windows.h>

#include "chemins.h"
#include "outils_windows.h"

namespace velmor {

namespace fs = std::filesystem;

std::filesystem::path dossier_documents() { return dossier_connu(FOLDERID_Documents); }

std::filesystem::path dossier_donnees_locales() { return dossier_connu(FOLDERID_LocalAppData); }

std::filesystem::path dossier_temporaire() {
  wchar_t tampon[MAX_PATH + 2];
  const DWORD n = ::GetTempPathW(MAX_PATH + 2, tampon);
  if (n == 0 || n > MAX_PATH + 1) return fs::path(L"C:\\Windows\\Temp");
  return fs::path(std::wstring(tampon, n));
}

}  // namespace velmor
