// Windows side of the shared helpers: UTF-8/UTF-16, error texts, and the platform folders
// through the known-folder API, so a redirected or renamed Documents folder is honoured.
#include <shlobj.h>
#include <windows.h>

#include "commun/chemins.h"
#include "commun/outils_windows.h"

namespace velmor {

namespace fs = std::filesystem;

// A failed lookup gives an empty path, which dossier_base_enregistrement skips.
std::filesystem::path dossier_documents() { return dossier_connu(FOLDERID_Documents); }

std::filesystem::path dossier_donnees_locales() { return dossier_connu(FOLDERID_LocalAppData); }

std::filesystem::path dossier_temporaire() {
  wchar_t tampon[MAX_PATH + 2];
  // n is the length without the terminating null. A value above MAX_PATH + 1 is the size the
  // system needed, meaning the buffer was too small, so the fixed folder is used instead.
  const DWORD n = ::GetTempPathW(MAX_PATH + 2, tampon);
  if (n == 0 || n > MAX_PATH + 1) return fs::path(L"C:\\Windows\\Temp");
  return fs::path(std::wstring(tampon, n));
}


std::wstring vers_utf16(std::string_view utf8) {
  if (utf8.empty()) return {};
  // The first call, with no buffer, returns the UTF-16 length. The second fills a string of
  // exactly that size.
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring sortie(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), sortie.data(), n);
  return sortie;
}

std::string vers_utf8(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  // Same two-pass pattern in the other direction: size first, then conversion.
  const int n =
      ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
  std::string sortie(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), sortie.data(), n, nullptr, nullptr);
  return sortie;
}

std::string texte_erreur_windows(unsigned long code) {
  wchar_t* texte = nullptr;
  // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text, which is why a pointer to
  // the pointer is passed and LocalFree releases it.
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&texte), 0, nullptr);
  std::wstring_view vue(texte ? texte : L"", n);
  // System messages end with a period and a line break; both are removed so the text can be
  // embedded in a sentence.
  while (!vue.empty() && (vue.back() == L'\n' || vue.back() == L'\r' || vue.back() == L' ' || vue.back() == L'.'))
    vue.remove_suffix(1);
  // When no text is found, n is 0, and the result is "erreur" followed by the code in decimal.
  std::string sortie = vue.empty() ? "erreur " + std::to_string(code) : vers_utf8(vue);
  if (texte) ::LocalFree(texte);
  return sortie;
}

std::filesystem::path dossier_connu(const KNOWNFOLDERID& identifiant) {
  wchar_t* chemin = nullptr;
  std::filesystem::path resultat;
  if (SUCCEEDED(::SHGetKnownFolderPath(identifiant, KF_FLAG_DEFAULT, nullptr, &chemin)) && chemin) resultat = chemin;
  ::CoTaskMemFree(chemin);
  return resultat;
}

}  // namespace velmor
