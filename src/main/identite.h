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

// Sent with the HTML document. The bridge is a script message handler on Linux and a
// script file of the loopback server on Windows, never inline: scripts come from the page's
// own files only and no text becomes code ('unsafe-eval' and inline scripts are refused),
// so a script slipped into a record cannot run, let alone call the host. Styles stay
// inline (React's style attributes). connect-src needs only the page's origin and plain
// http to this machine.
inline constexpr std::string_view politique_securite =
    "default-src 'self' data: blob:; "
    "script-src 'self'; "
    "worker-src 'self'; "
    "style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob:; "
    "font-src 'self' data:; "
    "connect-src 'self' http://127.0.0.1:* http://localhost:*; "
    "object-src 'none'; "
    "base-uri 'none'";

inline constexpr std::string_view message_erreur_demarrage = "Erreur au démarrage de l'application VELMOR";

}  // namespace velmor
