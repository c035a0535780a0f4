/*
 * Host commands that start, stop and query the sharing server and move data between the window and
 * the shared state. Each command takes the runtime's mutex only around its reads and writes of
 * runtime.etat. Commands that change what is saved build the save with preparer_etat under the
 * lock and write it with ecrire_etat after releasing it, so the file write does not hold the
 * mutex. Starting applies a snapshot and the saved state, opens the listener and launches the
 * accept loop. Pulling hands the queued device mutations to the window and drops only those it
 * confirms.
 */
#include "server/commandes_wifi.h"

#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "commun/texte.h"
#include "server/json_outils.h"
#include "server/http/transport.h"
#include "server/routage.h"

namespace velmor {

using nlohmann::json;

namespace {

// A missing, non-integer or out-of-range port gives 0, the same value as no port at all: 70000 and
// -1 both become 0, while 8080 passes through unchanged.
std::uint16_t port_demande(const json& args) {
  const json* p = membre(args, "port");
  if (p == nullptr || !p->is_number_integer()) return 0;
  // Unsigned values are compared as 64-bit before narrowing, so a value like 65536 is caught
  // instead of wrapping to 0 through the 16-bit read.
  if (p->is_number_unsigned()) return p->get<std::uint64_t>() > 65535 ? 0 : p->get<std::uint16_t>();
  std::int64_t v = p->get<std::int64_t>();
  return v < 0 || v > 65535 ? 0 : static_cast<std::uint16_t>(v);
}

// The reader's own description, without the library's "[json.exception…]" prefix.
std::string description_json(const std::exception& e) {
  std::string texte = e.what();
  // A message such as "[json.exception.parse_error.101] parse error …" keeps only what follows the
  // first "] "; a message without that pair is kept whole.
  if (!texte.empty() && texte.front() == '[') {
    std::size_t fin = texte.find("] ");
    if (fin != std::string::npos) texte.erase(0, fin + 2);
  }
  return texte;
}

}  // namespace

Resultat<json> demarrer_serveur_wifi(WifiRuntime& runtime, const json& args) {
  std::string snapshot = texte(args, "snapshotJson");
  // Parsed without exceptions: an invalid snapshot is simply skipped, the saved state is not
  // loaded either, and the server still starts.
  json valeur = json::parse(snapshot, nullptr, false);
  if (!valeur.is_discarded()) {
    std::lock_guard verrou(runtime.verrou);
    appliquer_snapshot(runtime.etat, std::move(valeur));
    charger_etat(runtime.etat, runtime.fichier_etat(), runtime.maintenant());
  }

  // A running server only answers its status; the snapshot above has still been applied to it.
  if (runtime.actif.load()) {
    std::lock_guard verrou(runtime.verrou);
    return document_statut(runtime.etat, true, runtime.maintenant());
  }
  // A previous loop still closing its listener would hold on to the port.
  arreter_boucle_acceptation(runtime);

  auto ouverture = ouvrir_ecoute(port_demande(args), runtime.options.adresse_ecoute);
  if (!ouverture) return ouverture.erreur();
  Ecoute ecoute = *ouverture;
  std::string ip = detecter_ip_locale();
  {
    std::lock_guard verrou(runtime.verrou);
    runtime.etat.ip = ip;
    runtime.etat.port = ecoute.port;
  }
  // actif is set before the loop starts and cleared again if launching it throws, in which case
  // the listening socket is closed here since no loop owns it.
  runtime.actif.store(true);
  try {
    lancer_boucle_acceptation(runtime, ecoute);
  } catch (const std::exception& e) {
    runtime.actif.store(false);
    plateforme::fermer(ecoute.socket);
    return echec(std::string("Impossible d'ouvrir le port Wi-Fi local : ") + e.what());
  }
  std::lock_guard verrou(runtime.verrou);
  return document_statut(runtime.etat, true, runtime.maintenant());
}

Resultat<json> arreter_serveur_wifi(WifiRuntime& runtime, const json&) {
  arreter_boucle_acceptation(runtime);
  return json(nullptr);
}

Resultat<json> etat_serveur_wifi(WifiRuntime& runtime, const json&) {
  std::lock_guard verrou(runtime.verrou);
  return document_statut(runtime.etat, runtime.actif.load(), runtime.maintenant());
}

Resultat<json> maj_snapshot_wifi(WifiRuntime& runtime, const json& args) {
  std::string snapshot = texte(args, "snapshotJson");
  json valeur;
  try {
    // Unlike at start, an invalid snapshot here fails the command with the reader's message.
    valeur = json::parse(snapshot);
  } catch (const json::exception& e) {
    return echec("Snapshot JSON invalide : " + description_json(e));
  }
  std::lock_guard verrou(runtime.verrou);
  appliquer_snapshot(runtime.etat, std::move(valeur));
  return json{{"ok", true}, {"revision", runtime.etat.revision}};
}

Resultat<json> maj_changements_wifi(WifiRuntime& runtime, const json& args) {
  // A parse failure yields a discarded value, which is not an object, so it fails through the same
  // check as valid JSON of the wrong shape.
  json valeur = json::parse(texte(args, "changementsJson"), nullptr, false);
  if (!valeur.is_object()) return echec("Changements JSON invalides.");
  std::lock_guard verrou(runtime.verrou);
  // Changes lay over a snapshot: without one, the window sends it whole.
  if (runtime.etat.tables_registres.empty()) return echec("Snapshot complet attendu.");
  appliquer_changements(runtime.etat, valeur);
  return json{{"ok", true}, {"revision", runtime.etat.revision}};
}

Resultat<json> tirer_mutations_wifi(WifiRuntime& runtime, const json& args) {
  std::optional<SauvegardeEtat> sauvegarde;
  json reponse = json::object();
  {
    std::lock_guard verrou(runtime.verrou);
    WifiState& etat = runtime.etat;
    // The window confirms what it has stored; only that leaves. The rest is handed over again
    // at every pull, so a change lost on its way to the window's store is never lost here.
    if (const json* confirmes = membre(args, "confirmes"); confirmes != nullptr && confirmes->is_array()) {
      std::set<std::string> ops;
      for (const json& op : *confirmes)
        if (op.is_string()) ops.insert(op.get<std::string>());
      json gardees = json::array();
      // Kept mutations are moved into the new array; the emptied originals are dropped when
      // etat.mutations is replaced below.
      for (json& mutation : etat.mutations)
        if (!ops.count(texte(mutation, "op_uuid"))) gardees.push_back(std::move(mutation));
      // A save is requested only when something left the queue: with 5 queued and 2 confirmed, 3
      // remain and the state file is rewritten.
      if (gardees.size() != etat.mutations.size()) etat.sauvegarde_demandee = true;
      etat.mutations = std::move(gardees);
    }
    reponse["mutations"] = etat.mutations;
    reponse["accuse"] = true;
    // Accounts and invitations are sent only when changed since the previous pull, null otherwise;
    // clearing the flags makes the next pull send null until another change.
    reponse["comptes_maj"] = etat.comptes_modifies ? etat.comptes : json(nullptr);
    reponse["invitations_maj"] = etat.invitations_modifiees ? etat.invitations : json(nullptr);
    etat.comptes_modifies = false;
    etat.invitations_modifiees = false;
    reponse["sessions"] = sessions_actives(etat, runtime.maintenant());
    reponse["revision"] = etat.revision;
    reponse["tentatives_code"] = etat.limites.codes.resume(runtime.maintenant());
    // Only while some are locked: the window then shows them and offers to lift them.
    if (json verrous = etat.limites.connexions.verrous(); !verrous.empty()) reponse["identifiants_verrouilles"] = verrous;
    // The save is prepared under the lock and written after it is released.
    sauvegarde = runtime.preparer_etat();
  }
  runtime.ecrire_etat(sauvegarde);
  return reponse;
}

Resultat<json> revoquer_session_wifi(WifiRuntime& runtime, const json& args) {
  std::string jeton = texte(args, "token");
  std::optional<SauvegardeEtat> sauvegarde;
  {
    std::lock_guard verrou(runtime.verrou);
    for (json& session : runtime.etat.sessions)
      if (texte(session, "token") == jeton && est_texte(session, "token")) session["revoquee"] = true;
    runtime.etat.sauvegarde_demandee = true;
    sauvegarde = runtime.preparer_etat();
  }
  runtime.ecrire_etat(sauvegarde);
  return json(nullptr);
}

Resultat<json> lever_verrou_wifi(WifiRuntime& runtime, const json& args) {
  // Trimmed and lowercased before lookup, so "  Nom " and "nom" name the same lock.
  std::string identifiant = minuscules(rogner(texte(args, "identifiant")));
  std::optional<SauvegardeEtat> sauvegarde;
  {
    std::lock_guard verrou(runtime.verrou);
    // An identifier that is not locked returns before any save is requested.
    if (!runtime.etat.limites.connexions.lever(identifiant))
      return echec("Ce compte n'est pas verrouillé sur l'appareil maître.");
    runtime.etat.sauvegarde_demandee = true;
    sauvegarde = runtime.preparer_etat();
  }
  runtime.ecrire_etat(sauvegarde);
  return json{{"ok", true}};
}

}  // namespace velmor
