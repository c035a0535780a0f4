#include "pont.h"

#include "identite.h"

namespace velmor {

using nlohmann::json;

ReponsePont traiter_message_pont(const TableCommandes& table, std::string_view uri_page, std::string_view message) {
  if (uri_page.substr(0, origine_page.size()) != origine_page) {
    return {false, "Commande refusée : cette page n'est pas celle de l'application"};
  }
  return executer_message_pont(table, message);
}

ReponsePont executer_message_pont(const TableCommandes& table, std::string_view message) {
  const json demande = json::parse(message, nullptr, false);
  if (demande.is_discarded() || !demande.is_object() || !demande.contains("commande") ||
      !demande["commande"].is_string()) {
    return {false, "Message invalide pour l'application"};
  }
  const auto resultat = table.appeler(demande["commande"].get_ref<const std::string&>(),
                                      demande.contains("args") ? demande["args"] : json());
  if (!resultat.ok()) return {false, resultat.erreur()};
  return {true, resultat.reponse().dump(-1, ' ', false, json::error_handler_t::replace)};
}

std::string script_pont() {
  // The handler is captured now so later page code cannot swap it; JSON text both ways
  // keeps the reply independent of the engine's value conversion.
  return R"JS((() => {
  'use strict';
  const gestionnaires = window.webkit && window.webkit.messageHandlers;
  const canal = gestionnaires && gestionnaires[')JS" +
         std::string(nom_canal_pont) + R"JS('];
  if (!canal || Object.prototype.hasOwnProperty.call(window, '__VELMOR_HOTE__')) return;
  const poster = canal.postMessage.bind(canal);
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const hote = Object.freeze({
    invoke: async (commande, args) => parse(await poster(stringify({ commande, args: args === undefined ? null : args }))),
  });
  Object.defineProperty(window, '__VELMOR_HOTE__', { value: hote, writable: false, configurable: false, enumerable: false });
})();
)JS";
}

}  // namespace velmor
