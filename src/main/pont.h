#pragma once

#include <string>
#include <string_view>

#include "commandes.h"

namespace velmor {

// Name of the script message handler behind window.__VELMOR_HOTE__.
inline constexpr std::string_view nom_canal_pont = "velmor";

struct ReponsePont {
  bool ok;
  // ok: the answer as JSON text; otherwise the rejection text.
  std::string texte;
};

// Runs one bridge message: `message` is the JSON text {"commande": …, "args": …} posted by
// the injected script, `uri_page` the web view's current address. Only our own page may
// call the host.
ReponsePont traiter_message_pont(const TableCommandes& table, std::string_view uri_page, std::string_view message);

// The same without the page check, for a transport that checked its caller itself.
ReponsePont executer_message_pont(const TableCommandes& table, std::string_view message);

// Path of the Windows host's loopback server that takes the bridge's commands.
inline constexpr std::string_view kCheminCommandes = "/hote/invoke";

// How the page reaches the host: the web view's script message handler (Linux), or the
// loopback server with the per-launch secret (Windows' browser window).
enum class TransportPont { MessageWebKit, BoucleLocale };

// Script run at document start: defines the frozen window.__VELMOR_HOTE__ over `transport`.
std::string script_pont(TransportPont transport);

}  // namespace velmor
