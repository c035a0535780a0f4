#include "fichiers.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "base64.h"
#include "commandes.h"
#include "commun/chemins.h"
#include "commun/nettoyer_segment.h"

namespace velmor {

namespace fs = std::filesystem;

namespace {

// Writes all bytes, replacing the file; answers the system's error text on failure,
// including a failed flush at close (a full disk shows up there).
Resultat<> ecrire_fichier(const fs::path& chemin, const std::string& octets) {
  errno = 0;
#ifdef _WIN32
  std::FILE* fichier = ::_wfopen(chemin.c_str(), L"wb");
#else
  std::FILE* fichier = std::fopen(chemin.c_str(), "wb");
#endif
  if (fichier == nullptr) return echec(std::generic_category().message(errno));
  const std::size_t ecrits = octets.empty() ? 0 : std::fwrite(octets.data(), 1, octets.size(), fichier);
  const int erreur_ecriture = ecrits == octets.size() ? 0 : (errno != 0 ? errno : EIO);
  errno = 0;
  const bool ferme = std::fclose(fichier) == 0;
  if (erreur_ecriture != 0) return echec(std::generic_category().message(erreur_ecriture));
  if (!ferme) return echec(std::generic_category().message(errno != 0 ? errno : EIO));
  return {};
}

}  // namespace

Resultat<nlohmann::json> enregistrer_fichier_local(const nlohmann::json& args, const Lanceur& lanceur) {
  const std::string dossier = nettoyer_segment(args.at("dossierApp").get_ref<const std::string&>(), "VELMOR");
  const std::string nom = nettoyer_segment(args.at("nomFichier").get_ref<const std::string&>(), "document-velmor.pdf");

  const auto octets = decoder_base64(args.at("contenuBase64").get_ref<const std::string&>());
  if (!octets) return octets.erreur();

  const fs::path cible_dossier = dossier_base_enregistrement() / chemin_utf8(dossier);
  std::error_code code;
  fs::create_directories(cible_dossier, code);
  if (code) return echec("Création dossier impossible : " + code.message());

  const fs::path cible = cible_dossier / chemin_utf8(nom);
  if (auto ecrit = ecrire_fichier(cible, *octets); !ecrit)
    return echec("Écriture fichier impossible : " + ecrit.erreur().message);

  // The save stands even when no handler can show the file.
  if (args.at("ouvrirApres").get<bool>()) (void)lanceur(texte_utf8(cible));
  return nlohmann::json(texte_utf8(cible));
}

Resultat<nlohmann::json> ouvrir_url_externe(const nlohmann::json& args, const Lanceur& lanceur) {
  const auto& url = args.at("url").get_ref<const std::string&>();
  if (url.compare(0, prefixe_whatsapp.size(), prefixe_whatsapp) != 0) {
    return echec("Adresse refusée : seuls les liens WhatsApp commençant par « https://wa.me/ » peuvent être ouverts");
  }
  if (auto ouvert = lanceur(url); !ouvert) return echec("Ouverture externe impossible : " + ouvert.erreur().message);
  return nlohmann::json(nullptr);
}

}  // namespace velmor
