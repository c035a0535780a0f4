// Windows: the shell's open verb for default handlers, an exclusive lock file for the
// single instance, and the first instance's window brought forward.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <fstream>

#include "commun/outils_windows.h"
#include "identite.h"
#include "plateforme.h"

namespace velmor {

namespace {

// Written by the window layer: the browser process showing the first instance's window.
const wchar_t* const kFichierProcessusFenetre = L"fenetre.pid";

struct Recherche {
  DWORD processus;
  HWND fenetre;
};

BOOL CALLBACK examiner_fenetre(HWND fenetre, LPARAM donnees) {
  auto* recherche = reinterpret_cast<Recherche*>(donnees);
  DWORD processus = 0;
  ::GetWindowThreadProcessId(fenetre, &processus);
  if (processus != recherche->processus || !::IsWindowVisible(fenetre) || ::GetWindow(fenetre, GW_OWNER) != nullptr)
    return TRUE;
  recherche->fenetre = fenetre;
  return FALSE;
}

}  // namespace

Resultat<> ouvrir_avec_gestionnaire(const std::string& cible) {
  // The shell's handlers may use COM; each calling thread sets it up for itself.
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const std::wstring fichier = vers_utf16(cible);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // NOASYNC: the call may return before the handler started, and this thread may end soon.
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = fichier.c_str();
  info.nShow = SW_SHOWNORMAL;
  const bool ok = ::ShellExecuteExW(&info);
  const DWORD code = ok ? 0 : ::GetLastError();
  if (SUCCEEDED(com)) ::CoUninitialize();
  if (!ok) return echec(texte_erreur_windows(code));
  return {};
}

Resultat<> creer_dossier_prive(const std::filesystem::path& dossier) {
  // Under the user's local data, whose access list already keeps others out.
  std::error_code code;
  std::filesystem::create_directories(dossier, code);
  if (code) return echec(code.message());
  return {};
}

Resultat<std::optional<VerrouInstance>> VerrouInstance::prendre(const std::filesystem::path& dossier) {
  const auto chemin = dossier / "velmor-kadro-pro.lock";
  // No sharing: a second open fails while this handle lives, and the system closes it
  // when the process ends, however it ends.
  HANDLE h = ::CreateFileW(chemin.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) return std::optional<VerrouInstance>();
    return echec(texte_erreur_windows(code));
  }
  ::SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0);
  return std::optional<VerrouInstance>(VerrouInstance(reinterpret_cast<std::intptr_t>(h)));
}

VerrouInstance::VerrouInstance(VerrouInstance&& autre) noexcept : descripteur_(autre.descripteur_) {
  autre.descripteur_ = -1;
}

VerrouInstance::~VerrouInstance() {
  if (descripteur_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(descripteur_));
}

void noter_processus_fenetre(const std::filesystem::path& dossier, unsigned long processus) {
  std::ofstream(dossier / kFichierProcessusFenetre, std::ios::trunc) << processus;
}

bool amener_instance_au_premier_plan(const std::filesystem::path& dossier) {
  Recherche recherche{0, nullptr};
  std::ifstream(dossier / kFichierProcessusFenetre) >> recherche.processus;
  if (recherche.processus == 0) return false;
  ::EnumWindows(examiner_fenetre, reinterpret_cast<LPARAM>(&recherche));
  if (recherche.fenetre == nullptr) return false;
  // Just started by the user, this process may hand the foreground over.
  ::AllowSetForegroundWindow(recherche.processus);
  if (::IsIconic(recherche.fenetre)) ::ShowWindow(recherche.fenetre, SW_RESTORE);
  ::SetForegroundWindow(recherche.fenetre);
  return true;
}

void signaler_erreur_demarrage(const std::string& texte) {
  // Started from the Start menu, the program has no console: stderr goes nowhere.
  const HANDLE erreur = ::GetStdHandle(STD_ERROR_HANDLE);
  if (erreur != nullptr && erreur != INVALID_HANDLE_VALUE && ::GetFileType(erreur) != FILE_TYPE_UNKNOWN) return;
  ::MessageBoxW(nullptr, vers_utf16(texte).c_str(), vers_utf16(nom_produit).c_str(), MB_OK | MB_ICONERROR);
}

// No web view of our own on Windows, hence no inspector variables to remove.
void retirer_variables_inspecteur() {}

}  // namespace velmor
