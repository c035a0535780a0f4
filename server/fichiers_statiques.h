#pragma once
// Serving the page's files to devices, with the marker that tells the page it runs on a
// secondary device.

#include <optional>
#include <string>
#include <string_view>

#include "commun/resultat.h"
#include "server/http/requete.h"
#include "server/wifi_runtime.h"

namespace velmor {

inline constexpr std::string_view kMarqueurSecondaire = R"(<meta name="velmor-wifi-host" content="1" />)";

// Puts the marker before every "</head>", or in front of the whole text when there is none.
std::string marquer_page(std::string_view html);

// GET or HEAD of any path that is not an API route. Each file is looked up, and compressed,
// once per runtime; the index page is no-store, like every answer but the hashed files.
ReponseHttp servir_statique(std::string_view chemin, bool accepte_gzip, WifiRuntime& runtime);

// Whether a page file's name carries a content hash, as the build writes them.
bool nom_avec_empreinte(std::string_view relatif);

}  // namespace velmor
