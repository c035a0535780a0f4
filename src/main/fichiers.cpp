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

std::string majuscules_ascii(std::string_view texte) {
  std::string sortie(texte);
  for (char& c : sortie)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return sortie;
}

// Windows drops trailing dots and spaces: "x.bat. " is "x.bat" there.
std::string_view sans_points_ni_espaces_finaux(std::string_view nom) {
  while (!nom.empty() && (nom.back() == '.' || nom.back() == ' ')) nom.remove_suffix(1);
  return nom;
}

// Windows opens a device for these names whatever follows the first dot: "NUL.pdf" writes
// nothing and "COM1.csv" talks to a port.
bool nom_de_peripherique(std::string_view nom) {
  std::string_view radical = sans_points_ni_espaces_finaux(nom.substr(0, nom.find('.')));
  std::string r = majuscules_ascii(radical);
  for (std::string_view reserve : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"})
    if (r == reserve) return true;
  return r.size() == 4 && (r.starts_with("COM") || r.starts_with("LPT")) && r[3] >= '0' && r[3] <= '9';
}

bool hexadecimal(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// What encodeURIComponent leaves as it is.
bool non_reserve(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view("-_.!~*'()").find(c) != std::string_view::npos;
}

constexpr const char* kNomReserve = "Nom de fichier réservé par Windows : choisissez un autre nom.";

}  // namespace

Resultat<> verifier_nom_dossier(std::string_view nom) {
  if (nom_de_peripherique(nom)) return echec(kNomReserve);
  return {};
}

Resultat<> verifier_nom_document(std::string_view nom) {
  if (nom_de_peripherique(nom)) return echec(kNomReserve);
  // Only the last extension counts for the system: "facture.pdf.bat" is a program.
  std::string_view visible = sans_points_ni_espaces_finaux(nom);
  std::size_t point = visible.rfind('.');
  std::string extension = point == std::string_view::npos ? "" : majuscules_ascii(visible.substr(point + 1));
  for (std::string_view permise : kExtensionsDocuments)
    if (point > 0 && extension == majuscules_ascii(permise)) return {};
  return echec("Type de fichier refusé : seuls les documents PDF, CSV et JSON peuvent être enregistrés.");
}

bool est_lien_whatsapp(std::string_view url) {
  if (url.size() > kLienWhatsAppMax || !url.starts_with(prefixe_whatsapp)) return false;
  url.remove_prefix(prefixe_whatsapp.size());
  std::size_t chiffres = 0;
  while (chiffres < url.size() && url[chiffres] >= '0' && url[chiffres] <= '9') ++chiffres;
  // An international number has at most 15 digits.
  if (chiffres > 15) return false;
  url.remove_prefix(chiffres);
  if (url.empty()) return true;
  if (!url.starts_with("?text=")) return false;
  url.remove_prefix(6);
  for (std::size_t i = 0; i < url.size(); ++i) {
    if (non_reserve(url[i])) continue;
    if (url[i] != '%' || i + 2 >= url.size() || !hexadecimal(url[i + 1]) || !hexadecimal(url[i + 2])) return false;
    i += 2;
  }
  return true;
}

Resultat<nlohmann::json> enregistrer_fichier_local(const nlohmann::json& args, const Lanceur& lanceur) {
  const std::string dossier = nettoyer_segment(args.at("dossierApp").get_ref<const std::string&>(), "VELMOR");
  const std::string nom = nettoyer_segment(args.at("nomFichier").get_ref<const std::string&>(), "document-velmor.pdf");

  // Checked on the names as written: the page never makes a program, so none is written.
  if (auto r = verifier_nom_dossier(dossier); !r) return r.erreur();
  if (auto r = verifier_nom_document(nom); !r) return r.erreur();

  const auto octets = decoder_base64(args.at("contenuBase64").get_ref<const std::string&>());
  if (!octets) return octets.erreur();

  const fs::path cible_dossier = dossier_base_enregistrement() / chemin_utf8(dossier);
  std::error_code code;
  fs::create_directories(cible_dossier, code);
  if (code) return echec("Création dossier impossible : " + code.message());

  const fs::path cible = cible_dossier / chemin_utf8(nom);
  if (auto ecrit = ecrire_fichier(cible, *octets); !ecrit)
    return echec("Écriture fichier impossible : " + ecrit.erreur().message);

  // The save stands even when no handler can show the file. Only a document checked above
  // ever reaches the handler.
  if (args.at("ouvrirApres").get<bool>()) (void)lanceur(texte_utf8(cible));
  return nlohmann::json(texte_utf8(cible));
}

Resultat<nlohmann::json> ouvrir_url_externe(const nlohmann::json& args, const Lanceur& lanceur) {
  const auto& url = args.at("url").get_ref<const std::string&>();
  // The system's handler would take any address or file: only the page's one form passes.
  if (!est_lien_whatsapp(url)) {
    return echec("Adresse refusée : seuls les liens WhatsApp commençant par « https://wa.me/ » peuvent être ouverts");
  }
  if (auto ouvert = lanceur(url); !ouvert) return echec("Ouverture externe impossible : " + ouvert.erreur().message);
  return nlohmann::json(nullptr);
}

}  // namespace velmor
