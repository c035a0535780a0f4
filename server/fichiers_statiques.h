#pragma once
// Serving the page's files to devices, with the marker that tells the page it runs on a
// secondary device.

#include <string>
#include <string_view>

#include "server/requete.h"
#include "server/wifi_runtime.h"

namespace velmor {

inline constexpr std::string_view kMarqueurSecondaire = R"(<meta name="velmor-wifi-host" content="1" />)";

// Puts the marker before every "</head>", or in front of the whole text when there is none.
std::string marquer_page(std::string_view html);

// GET or HEAD of any path that is not an API route.
ReponseHttp servir_statique(std::string_view chemin, const OptionsWifi& options);

}  // namespace velmor
