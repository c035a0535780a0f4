#pragma once

#include <string_view>

#include "commun/version.h"

namespace velmor {

inline constexpr std::string_view nom_produit = "VELMOR Kadro Pro";
inline constexpr std::string_view identifiant_application = "com.velmor.kadro-pro";

inline constexpr int largeur_initiale = 1200;
inline constexpr int hauteur_initiale = 800;
inline constexpr int largeur_minimale = 360;
inline constexpr int hauteur_minimale = 560;

// The page's own origin: the private scheme and its single host.
inline constexpr std::string_view schema_prive = "velmor";
inline constexpr std::string_view origine_page = "velmor://app/";
inline constexpr std::string_view page_initiale = "index.html";

// Sent with the HTML document. The bridge is a script message handler, not a scheme,
// so connect-src needs only the page's origin and plain http to this machine.
inline constexpr std::string_view politique_securite =
    "default-src 'self' 'unsafe-inline' 'unsafe-eval' data: blob:; "
    "img-src 'self' data: blob:; "
    "font-src 'self' data:; "
    "connect-src 'self' http://127.0.0.1:* http://localhost:*";

inline constexpr std::string_view message_erreur_demarrage = "Erreur au démarrage de l'application VELMOR";

}  // namespace velmor
