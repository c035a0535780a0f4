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
  if (!resultat.ok()) return {false, resultat.erreur().message};
  return {true, resultat.valeur().dump(-1, ' ', false, json::error_handler_t::replace)};
}

std::string script_pont(TransportPont transport) {
  // Each transport defines `envoyer`, JSON text in and out, or returns when it cannot run.
  std::string envoi;
  if (transport == TransportPont::MessageWebKit) {
    envoi = R"JS(
  const gestionnaires = window.webkit && window.webkit.messageHandlers;
  const canal = gestionnaires && gestionnaires[')JS" +
            std::string(nom_canal_pont) + R"JS('];
  if (!canal) return;
  const envoyer = canal.postMessage.bind(canal);)JS";
  } else {
    // The per-launch secret comes in the address fragment once; it is then kept for this
    // window's reloads and taken out of the address bar.
    envoi = R"JS(
  const cle = 'velmor-hote-secret';
  let secret = null;
  const fragment = /^#hote=([0-9a-f]{64})$/.exec(location.hash);
  try {
    if (fragment) sessionStorage.setItem(cle, fragment[1]);
    secret = fragment ? fragment[1] : sessionStorage.getItem(cle);
  } catch {
    secret = fragment ? fragment[1] : null;
  }
  if (fragment) history.replaceState(history.state, '', location.pathname + location.search);
  if (!secret) return;
  const chercher = window.fetch.bind(window);
  const envoyer = async (corps) => {
    let reponse;
    try {
      reponse = await chercher(')JS" +
            std::string(kCheminCommandes) + R"JS(', {
        method: 'POST',
        cache: 'no-store',
        headers: { Authorization: 'Bearer ' + secret, 'Content-Type': 'application/json' },
        body: corps,
      });
    } catch {
      throw new Error("L'application VELMOR Kadro Pro ne répond plus : fermez cette fenêtre et rouvrez l'application.");
    }
    const texte = await reponse.text();
    if (!reponse.ok) {
      let message = "Commande refusée par l'application";
      try { message = parse(texte).erreur || message; } catch {}
      throw new Error(message);
    }
    return texte;
  };)JS";
  }
  // The transport is captured now so later page code cannot swap it; JSON text both ways
  // keeps the reply independent of the engine's value conversion.
  return R"JS((() => {
  'use strict';
  const parse = JSON.parse;
  const stringify = JSON.stringify;)JS" +
         envoi + R"JS(
  if (Object.prototype.hasOwnProperty.call(window, '__VELMOR_HOTE__')) return;
  const hote = Object.freeze({
    invoke: async (commande, args) => parse(await envoyer(stringify({ commande, args: args === undefined ? null : args }))),
  });
  Object.defineProperty(window, '__VELMOR_HOTE__', { value: hote, writable: false, configurable: false, enumerable: false });
})();
)JS";
}

}  // namespace velmor
