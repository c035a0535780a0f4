#pragma once

#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "commun/resultat.h"

namespace velmor {

// Hands a path or an address to the system's default handler; fails with the system's
// text when it cannot be started.
using Lanceur = std::function<Resultat<>(const std::string& cible)>;

// Addresses ouvrir_url_externe accepts must begin with this, byte for byte.
inline constexpr std::string_view prefixe_whatsapp = "https://wa.me/";
// Longest address handed to the system (a Windows command line holds 32767 characters).
inline constexpr std::size_t kLienWhatsAppMax = 32000;

// The kinds of file the page makes: nothing else is written or opened.
inline constexpr std::string_view kExtensionsDocuments[] = {"pdf", "csv", "json"};

// Whether a file or folder name may be written: no Windows device name (CON, PRN, AUX, NUL,
// COM0-9, LPT0-9, with any extension, trailing dots or spaces, in any case) and, for a file,
// a last extension among kExtensionsDocuments. Fails with the French text to show.
Resultat<> verifier_nom_dossier(std::string_view nom);
Resultat<> verifier_nom_document(std::string_view nom);

// `https://wa.me/<digits>` optionally followed by `?text=<percent-encoded text>`, as the
// page builds it, and nothing else.
bool est_lien_whatsapp(std::string_view url);

// args: dossierApp, nomFichier, contenuBase64 (texts), ouvrirApres (boolean).
// Writes a document (see verifier_nom_document) under the base folder for saved files and
// answers its full path; opens it after when asked.
Resultat<nlohmann::json> enregistrer_fichier_local(const nlohmann::json& args, const Lanceur& lanceur);

// args: url (text). Opens a WhatsApp click-to-chat address; answers null.
Resultat<nlohmann::json> ouvrir_url_externe(const nlohmann::json& args, const Lanceur& lanceur);

}  // namespace velmor
