// Linux window: GTK 3 and WebKitGTK 4.1. Serves velmor://app/ from the resource table and
// answers the bridge's script messages through the command table.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "fenetre.h"
#include "identite.h"
#include "pont.h"
#include "ressources/ressources.h"

namespace velmor {

namespace {

// Shared with the callbacks through their user-data pointer: the command table for bridge
// messages, the view for the page URI and automation, and the window.
struct EtatFenetre {
  const TableCommandes* commandes = nullptr;
  WebKitWebView* vue = nullptr;
  GtkWidget* fenetre = nullptr;
};

// The body moves into a heap string that the GBytes deletes through its free function when its
// last reference goes, so the bytes outlive this call while WebKit reads them. Every response gets
// an explicit Content-Type; only HTML documents also get the security policy.
void repondre(WebKitURISchemeRequest* requete, int statut, const char* raison, std::string corps,
              const std::string& type, bool document_html) {
  auto* proprietaire = new std::string(std::move(corps));
  GBytes* octets = g_bytes_new_with_free_func(
      proprietaire->data(), proprietaire->size(), [](gpointer p) { delete static_cast<std::string*>(p); },
      proprietaire);
  GInputStream* flux = g_memory_input_stream_new_from_bytes(octets);
  WebKitURISchemeResponse* reponse =
      webkit_uri_scheme_response_new(flux, static_cast<gint64>(g_bytes_get_size(octets)));
  webkit_uri_scheme_response_set_status(reponse, statut, raison);
  // Without an explicit Content-Type header WebKit refuses scripts and styles under nosniff.
  SoupMessageHeaders* entetes = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(entetes, "Content-Type", type.c_str());
  if (document_html) {
    soup_message_headers_replace(entetes, "Content-Security-Policy", std::string(politique_securite).c_str());
  }
  webkit_uri_scheme_response_set_http_headers(reponse, entetes);
  webkit_uri_scheme_request_finish_with_response(requete, reponse);
  // These release only the references taken in this function; WebKit keeps its own on what it
  // still needs.
  g_object_unref(reponse);
  g_object_unref(flux);
  g_bytes_unref(octets);
}

// Only URIs starting with origine_page are looked up. The path is percent-decoded and stripped of
// every leading slash, and an empty key means page_initiale: "/" serves page_initiale and
// "//app.js" looks up "app.js". Any other URI, a path the unescape rejects, or an unknown key gets
// a plain-text 404.
void servir_ressource(WebKitURISchemeRequest* requete, gpointer) {
  const std::string uri = webkit_uri_scheme_request_get_uri(requete);
  std::optional<Ressource> ressource;
  if (uri.rfind(origine_page, 0) == 0) {
    const char* chemin_brut = webkit_uri_scheme_request_get_path(requete);
    std::unique_ptr<char, decltype(&g_free)> chemin(g_uri_unescape_string(chemin_brut ? chemin_brut : "", nullptr),
                                                    g_free);
    if (chemin) {
      std::string_view cle = chemin.get();
      while (!cle.empty() && cle.front() == '/') cle.remove_prefix(1);
      ressource = trouver_ressource(cle.empty() ? page_initiale : cle);
    }
  }
  if (!ressource) {
    repondre(requete, 404, "Not Found", "Not Found", "text/plain; charset=utf-8", false);
    return;
  }
  // A prefix test, so "text/html; charset=utf-8" still counts as a document and receives the
  // policy.
  const bool html = ressource->type_media.rfind("text/html", 0) == 0;
  repondre(requete, 200, "OK", std::move(ressource->octets), ressource->type_media, html);
}

// A value that is not a string keeps the default refusal. A string goes to traiter_message_pont
// with the view's current URI, or an empty one when there is none. Success resolves the page's
// promise with the text and failure rejects it with the text; returning TRUE keeps the reply with
// this handler.
gboolean recevoir_message(WebKitUserContentManager*, JSCValue* valeur, WebKitScriptMessageReply* reponse,
                          gpointer donnees) {
  auto* etat = static_cast<EtatFenetre*>(donnees);
  ReponsePont resultat{false, "Message invalide pour l'application"};
  if (jsc_value_is_string(valeur)) {
    const char* uri = webkit_web_view_get_uri(etat->vue);
    std::unique_ptr<char, decltype(&g_free)> texte(jsc_value_to_string(valeur), g_free);
    resultat = traiter_message_pont(*etat->commandes, uri ? uri : "", texte ? texte.get() : "");
  }
  if (resultat.ok) {
    // The string is made in the message's own JavaScript context; the local reference is dropped
    // once the reply is given.
    JSCValue* json = jsc_value_new_string(jsc_value_get_context(valeur), resultat.texte.c_str());
    webkit_script_message_reply_return_value(reponse, json);
    g_object_unref(json);
  } else {
    webkit_script_message_reply_return_error_message(reponse, resultat.texte.c_str());
  }
  return TRUE;
}

// Every view a WebDriver session asks for is the application's single existing view, so automation
// never opens a second window.
WebKitWebView* vue_pour_automation(WebKitAutomationSession*, gpointer donnees) {
  return static_cast<EtatFenetre*>(donnees)->vue;
}

// Describes the session with the product name and its three version numbers, then routes its view
// requests through vue_pour_automation with the shared state.
void automation_commencee(WebKitWebContext*, WebKitAutomationSession* session, gpointer donnees) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(nom_produit).c_str());
  webkit_application_info_set_version(info, version_numeros[0], version_numeros[1], version_numeros[2]);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(vue_pour_automation), donnees);
}

// Enables every feature in WebKit's full list whose identifier matches exactly; an identifier this
// WebKit lacks changes nothing.
void activer_fonction(WebKitSettings* reglages, const char* identifiant) {
  WebKitFeatureList* liste = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(liste); ++i) {
    WebKitFeature* fonction = webkit_feature_list_get(liste, i);
    if (g_strcmp0(webkit_feature_get_identifier(fonction), identifiant) == 0) {
      webkit_settings_set_feature_enabled(reglages, fonction, TRUE);
    }
  }
  webkit_feature_list_unref(liste);
}

}  // namespace

Resultat<> lancer_fenetre(const ConfigurationFenetre& configuration) {
  // The address option only serves the Windows browser window, so it fails here before any display
  // is touched.
  if (configuration.afficher_adresse)
    return echec("L'option --print-address ne sert qu'à la fenêtre de navigateur (Windows).");
  if (!gtk_init_check(nullptr, nullptr)) {
    return echec(
        "Aucun affichage graphique (DISPLAY) : sans écran, lancez l'application sous Xvfb, par exemple "
        "« xvfb-run -a velmor-kadro-pro ».");
  }
  g_set_prgname(std::string(identifiant_application).c_str());
  g_set_application_name(std::string(nom_produit).c_str());

  // Static so that &etat, handed to the callbacks, stays valid for the whole event loop.
  static EtatFenetre etat;
  etat.commandes = configuration.commandes;

  const std::string donnees = configuration.dossier_donnees.string();
  // For a data folder D the cache is D/cache, which keeps all website data under D.
  const std::string cache = (configuration.dossier_donnees / "cache").string();
  WebKitWebsiteDataManager* gestionnaire_donnees = webkit_website_data_manager_new(
      "base-data-directory", donnees.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* contexte = webkit_web_context_new_with_website_data_manager(gestionnaire_donnees);
  // The context keeps its own reference to the manager, so this one can go at once.
  g_object_unref(gestionnaire_donnees);

  const std::string schema(schema_prive);
  webkit_web_context_register_uri_scheme(contexte, schema.c_str(), servir_ressource, nullptr, nullptr);
  // Secure so the page gets WebCrypto and randomUUID.
  WebKitSecurityManager* securite = webkit_web_context_get_security_manager(contexte);
  webkit_security_manager_register_uri_scheme_as_secure(securite, schema.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(securite, schema.c_str());
  // Automation is allowed only on request; the session-start handler then receives the shared
  // state.
  if (configuration.automation) {
    webkit_web_context_set_automation_allowed(contexte, TRUE);
    g_signal_connect(contexte, "automation-started", G_CALLBACK(automation_commencee), &etat);
  }

  const std::string canal(nom_canal_pont);
  WebKitUserContentManager* contenu = webkit_user_content_manager_new();
  // The reply-capable handler and the detailed signal both use nom_canal_pont, so only messages on
  // that channel reach recevoir_message.
  webkit_user_content_manager_register_script_message_handler_with_reply(contenu, canal.c_str(), nullptr);
  g_signal_connect(contenu, ("script-message-with-reply-received::" + canal).c_str(), G_CALLBACK(recevoir_message),
                   &etat);
  // The bridge script is injected at document start into the top frame only, on URIs matching
  // origine_page followed by anything, so pages from any other origin never receive it.
  const std::string motif = std::string(origine_page) + "*";
  const gchar* pages_permises[] = {motif.c_str(), nullptr};
  const std::string source = script_pont(TransportPont::MessageWebKit);
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, pages_permises, nullptr);
  webkit_user_content_manager_add_script(contenu, script);
  webkit_user_script_unref(script);

  WebKitSettings* reglages = webkit_settings_new();
  activer_fonction(reglages, "StorageAPI");

  etat.vue = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contexte, "user-content-manager",
                                          contenu, "settings", reglages, "is-controlled-by-automation",
                                          configuration.automation ? TRUE : FALSE, nullptr));
  // The view keeps its own references to the settings and the content manager; the context stays
  // referenced here until the loop ends.
  g_object_unref(reglages);
  g_object_unref(contenu);

  etat.fenetre = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(etat.fenetre, "main");
  gtk_window_set_title(GTK_WINDOW(etat.fenetre), std::string(nom_produit).c_str());
  gtk_window_set_default_size(GTK_WINDOW(etat.fenetre), largeur_initiale, hauteur_initiale);
  GdkGeometry geometrie{};
  geometrie.min_width = largeur_minimale;
  geometrie.min_height = hauteur_minimale;
  gtk_window_set_geometry_hints(GTK_WINDOW(etat.fenetre), nullptr, &geometrie, GDK_HINT_MIN_SIZE);
  gtk_container_add(GTK_CONTAINER(etat.fenetre), GTK_WIDGET(etat.vue));
  // Destroying the window ends gtk_main, which lets this function return.
  g_signal_connect(etat.fenetre, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  // The page (or a WebDriver session ending) asks to close: close the application.
  g_signal_connect_swapped(etat.vue, "close", G_CALLBACK(gtk_widget_destroy), etat.fenetre);

  // The first page comes through the private scheme, which servir_ressource answers.
  webkit_web_view_load_uri(etat.vue, (std::string(origine_page) + std::string(page_initiale)).c_str());
  gtk_widget_show_all(etat.fenetre);
  gtk_widget_grab_focus(GTK_WIDGET(etat.vue));
  gtk_main();
  g_object_unref(contexte);
  return {};
}

}  // namespace velmor
