// Windows window, until the WebView2 SDK can be had: the embedded page served on
// 127.0.0.1 and shown in an app window of Microsoft Edge (Chrome when Edge is missing) on
// a browser profile kept in the application's data folder. The host lives as long as the
// browser process it started.
#include <windows.h>
#include <shlobj.h>

#include <iostream>
#include <optional>

#include "commun/outils_windows.h"
#include "fenetre.h"
#include "ligne_commande.h"
#include "plateforme.h"
#include "serveur_local.h"

namespace velmor {

namespace {

namespace fs = std::filesystem;

std::optional<fs::path> chemin_enregistre(const wchar_t* programme) {
  const std::wstring cle = std::wstring(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") + programme;
  for (HKEY racine : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    for (DWORD vue : {DWORD{0}, DWORD{RRF_SUBKEY_WOW6432KEY}}) {
      wchar_t tampon[MAX_PATH * 2];
      DWORD taille = sizeof tampon;
      if (::RegGetValueW(racine, cle.c_str(), nullptr, RRF_RT_REG_SZ | vue, nullptr, tampon, &taille) == ERROR_SUCCESS) {
        std::wstring chemin(tampon);
        // Some installers store the path quoted.
        if (chemin.size() >= 2 && chemin.front() == L'"' && chemin.back() == L'"') chemin = chemin.substr(1, chemin.size() - 2);
        std::error_code code;
        if (fs::is_regular_file(chemin, code)) return fs::path(chemin);
      }
    }
  }
  return std::nullopt;
}


// Edge first (every Windows 10 and 11 has it), then Chrome: registered paths, then the
// usual install folders.
std::optional<fs::path> trouver_navigateur() {
  if (auto edge = chemin_enregistre(L"msedge.exe")) return edge;
  if (auto chrome = chemin_enregistre(L"chrome.exe")) return chrome;
  const fs::path x86 = dossier_connu(FOLDERID_ProgramFilesX86);
  const fs::path programmes = dossier_connu(FOLDERID_ProgramFiles);
  const fs::path local = dossier_connu(FOLDERID_LocalAppData);
  const fs::path edge = fs::path(L"Microsoft") / L"Edge" / L"Application" / L"msedge.exe";
  const fs::path chrome = fs::path(L"Google") / L"Chrome" / L"Application" / L"chrome.exe";
  for (const fs::path& candidat : {x86 / edge, programmes / edge, programmes / chrome, x86 / chrome, local / chrome}) {
    std::error_code code;
    if (!candidat.empty() && fs::is_regular_file(candidat, code)) return candidat;
  }
  return std::nullopt;
}

}  // namespace

Resultat<> lancer_fenetre(const ConfigurationFenetre& configuration) {
  ConfigurationLocale locale;
  locale.commandes = configuration.commandes;
  locale.secret = nouveau_secret();
  if (locale.secret.empty()) return echec("Source aléatoire du système indisponible.");
  Resultat<plateforme::Socket> ecoute = plateforme::ecouter("127.0.0.1", locale.port);
  Resultat<> non_bloquant = ecoute ? plateforme::rendre_non_bloquant(*ecoute) : Resultat<>(ecoute.erreur());
  if (!non_bloquant) {
    if (ecoute) plateforme::fermer(*ecoute);
    return echec("Le port local " + std::to_string(locale.port) +
                 " de l'application est indisponible (un autre programme l'utilise peut-être) : " +
                 non_bloquant.erreur().message);
  }
  ServeurLocal serveur(*ecoute, [&locale](const Requete& requete) { return repondre_local(requete, locale); });
  const std::string adresse = adresse_page_locale(locale);

  if (configuration.afficher_adresse) {
    std::cout << adresse << std::endl;
    std::string ligne;
    while (std::getline(std::cin, ligne)) {
    }
    return {};
  }

  const auto navigateur = trouver_navigateur();
  if (!navigateur)
    return echec("Microsoft Edge ou Google Chrome est introuvable : installez l'un des deux pour ouvrir VELMOR Kadro Pro.");
  const fs::path profil = configuration.dossier_donnees / "navigateur";
  std::wstring ligne = vers_utf16(ligne_commande_navigateur(vers_utf8(navigateur->wstring()), adresse,
                                                            vers_utf8(profil.wstring())));
  STARTUPINFOW demarrage{};
  demarrage.cb = sizeof demarrage;
  PROCESS_INFORMATION processus{};
  if (!::CreateProcessW(navigateur->c_str(), ligne.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &demarrage,
                        &processus)) {
    return echec("Ouverture de la fenêtre impossible : " + texte_erreur_windows(::GetLastError()));
  }
  ::CloseHandle(processus.hThread);
  noter_processus_fenetre(configuration.dossier_donnees, processus.dwProcessId);
  // Closing the window ends the browser process, and with it the host.
  ::WaitForSingleObject(processus.hProcess, INFINITE);
  ::CloseHandle(processus.hProcess);
  return {};
}

}  // namespace velmor
