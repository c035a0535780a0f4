#pragma once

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

// args: dossierApp, nomFichier, contenuBase64 (texts), ouvrirApres (boolean).
// Writes the file under the base folder for saved files and answers its full path.
Resultat<nlohmann::json> enregistrer_fichier_local(const nlohmann::json& args, const Lanceur& lanceur);

// args: url (text). Opens a WhatsApp click-to-chat address; answers null.
Resultat<nlohmann::json> ouvrir_url_externe(const nlohmann::json& args, const Lanceur& lanceur);

}  // namespace velmor
