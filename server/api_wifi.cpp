#include "server/api_wifi.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "server/json_outils.h"
#include "server/plateforme.h"
#include "server/signaler.h"

namespace velmor {

using nlohmann::json;

namespace {

constexpr std::size_t kOpUuidsMax = 1000;
constexpr std::size_t kLibelleAppareilMax = 80;

ReponseHttp reponse_json(int statut, const json& valeur) { return ReponseHttp{statut, kTypeJson, json_texte(valeur)}; }

ReponseHttp refus(int statut, std::string_view erreur) {
  return reponse_json(statut, json{{"ok", false}, {"erreur", erreur}});
}

// The state file is written by the caller once the mutex is released.
void sauver(WifiState& etat) { etat.sauvegarde_demandee = true; }

bool a_mot_de_passe(const json& compte) { return !texte(compte, "mot_de_passe_hash_hex").empty(); }

// Index of the first account whose identifier, lower-cased, is `identifiant`.
std::optional<std::size_t> trouver_compte(const WifiState& etat, const std::string& identifiant) {
  for (std::size_t i = 0; i < etat.comptes.size(); ++i) {
    const json& compte = etat.comptes[i];
    if (est_texte(compte, "identifiant") && minuscules(texte(compte, "identifiant")) == identifiant) return i;
  }
  return std::nullopt;
}

bool meme_id(const json& a, std::string_view cle_a, const json& b, std::string_view cle_b) {
  const json* x = membre(a, cle_a);
  const json* y = membre(b, cle_b);
  return x != nullptr && y != nullptr && *x == *y;
}

std::string delai_en_clair(std::int64_t ms) {
  std::int64_t secondes = (ms + 999) / 1000;
  if (secondes <= 90) return std::to_string(secondes) + (secondes > 1 ? " secondes" : " seconde");
  std::int64_t minutes = (secondes + 59) / 60;
  return std::to_string(minutes) + " minutes";
}

std::string minutes_en_clair(std::int64_t ms) {
  std::int64_t minutes = std::max<std::int64_t>(1, (ms + 59999) / 60000);
  return std::to_string(minutes) + (minutes > 1 ? " minutes" : " minute");
}

// A phone polls this every few seconds; sending its token keeps its session alive without a
// snapshot download, and tells it at once when the session has ended. Without a token the answer
// is the public one.
ReponseHttp api_info(const Requete& requete, WifiState& etat, std::int64_t maintenant) {
  if (!requete.jeton.empty()) {
    auto verif = verifier_session(etat, requete.jeton, maintenant);
    if (auto* r = std::get_if<RefusSession>(&verif)) return refus(r->statut, r->erreur);
  }
  std::string nom = texte(etat.structure, "nomOrganisme");
  if (!est_texte(etat.structure, "nomOrganisme")) nom = "Mon Entreprise";
  return reponse_json(200, json{{"mode_principal", true},
                                {"app_nom", etat.app_nom},
                                {"app_version", etat.app_version},
                                {"structure_nom", nom},
                                {"revision", etat.revision}});
}

ReponseHttp api_salt(const Requete& requete, const WifiState& etat) {
  std::string identifiant = minuscules(rogner(parametre_requete(requete.requete, "identifiant")));
  auto i = trouver_compte(etat, identifiant);
  if (!i) return refus(404, "Identifiant collaborateur introuvable sur l'appareil maître.");
  const json& compte = etat.comptes[*i];
  if (!vrai(compte, "actif")) return refus(403, "Ce compte a été révoqué par le Propriétaire.");
  return reponse_json(200, json{{"ok", true},
                                {"sel_hex", texte(compte, "sel_hex")},
                                {"a_mot_de_passe", a_mot_de_passe(compte)},
                                {"premier_acces", vrai(compte, "premier_acces")}});
}

ReponseHttp api_rejoindre(const Requete& requete, const json& corps, WifiState& etat, std::int64_t maintenant) {
  // A million codes: guessing is limited per address and for the whole server.
  LimiteCodes& limite = etat.limites.codes;
  if (auto attente = limite.attente(requete.adresse_client, maintenant)) {
    limite.refus(requete.adresse_client, maintenant);
    ReponseHttp r = refus(429, "Trop de tentatives de code. Réessayez dans " + minutes_en_clair(*attente) + ".");
    r.entetes.emplace_back("Retry-After", std::to_string((*attente + 999) / 1000));
    return r;
  }
  std::string code = rogner(texte(corps, "code"));
  json* invitation = nullptr;
  for (json& inv : etat.invitations) {
    if (est_texte(inv, "code") && texte(inv, "code") == code) {
      invitation = &inv;
      break;
    }
  }
  if (invitation == nullptr) {
    limite.echec(requete.adresse_client, maintenant);
    return refus(404, "Code d'invitation introuvable sur l'appareil maître.");
  }
  std::string statut = texte(*invitation, "statut");
  if (statut == "consommee") return refus(400, "Cette invitation a déjà été utilisée.");
  if (statut == "annulee") return refus(400, "Cette invitation a été annulée.");
  std::uint64_t expire = entier_positif(*invitation, "expire_le_ms").value_or(0);
  if (expire != 0 && static_cast<std::int64_t>(std::min<std::uint64_t>(expire, INT64_MAX)) < maintenant) {
    (*invitation)["statut"] = "expiree";
    etat.invitations_modifiees = true;
    return refus(400, "Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire.");
  }
  std::string identifiant_invite = minuscules(texte(*invitation, "identifiant"));
  const json* compte = nullptr;
  for (const json& c : etat.comptes) {
    if (meme_id(c, "id", *invitation, "collaborateur_id") ||
        (!identifiant_invite.empty() && minuscules(texte(c, "identifiant")) == identifiant_invite)) {
      compte = &c;
      break;
    }
  }
  if (compte == nullptr) return refus(404, "Compte collaborateur associé introuvable.");
  if (!vrai(*compte, "actif")) return refus(403, "Ce compte collaborateur a été révoqué.");
  (*invitation)["statut"] = "reservee";
  etat.invitations_modifiees = true;
  return reponse_json(200, json{{"ok", true},
                                {"identifiant", texte(*compte, "identifiant")},
                                {"nom_complet", texte(*compte, "nom_complet")},
                                {"role", est_texte(*compte, "role") ? texte(*compte, "role") : "operateur"},
                                {"premier_acces", vrai(*compte, "premier_acces")},
                                {"a_mot_de_passe", a_mot_de_passe(*compte)},
                                {"sel_hex", texte(*compte, "sel_hex")}});
}

ReponseHttp ouvrir_session(json& compte, const json& corps, WifiState& etat, std::int64_t maintenant);

ReponseHttp api_login(const Requete& requete, const json& corps, WifiState& etat, std::int64_t maintenant) {
  std::string identifiant = minuscules(rogner(texte(corps, "identifiant")));
  std::string pin = texte(corps, "pin_hash_hex");
  std::string mdp = texte(corps, "mot_de_passe_hash_hex");

  auto i = trouver_compte(etat, identifiant);
  if (!i) return refus(401, "Identifiant introuvable sur l'appareil maître.");
  json& compte = etat.comptes[*i];
  if (!vrai(compte, "actif")) return refus(403, "Ce compte collaborateur a été révoqué par le Propriétaire.");

  // The salt is public and a PIN has only a million values: guessing is slowed down for the
  // identifier and locked for the guessing address, never for the account's own device.
  LimiteConnexions& limite = etat.limites.connexions;
  std::uint32_t adresse = requete.adresse_client;
  ReponseHttp reponse = [&] {
    if (auto attente = limite.blocage(identifiant, adresse, maintenant))
      return refus(401, "Trop de tentatives incorrectes depuis cet appareil pour ce compte. Réessayez dans " +
                            delai_en_clair(*attente) + ".");
    std::string pin_compte = texte(compte, "pin_hash_hex");
    if (pin.empty() || !egal_temps_constant(pin, pin_compte)) {
      limite.echec(identifiant, adresse, maintenant);
      return refus(401, "Code PIN incorrect.");
    }
    std::string mdp_compte = texte(compte, "mot_de_passe_hash_hex");
    if (!mdp_compte.empty() && !egal_temps_constant(mdp, mdp_compte)) {
      limite.echec(identifiant, adresse, maintenant);
      return refus(401, "Mot de passe incorrect.");
    }
    limite.succes(identifiant, adresse);
    return ouvrir_session(compte, corps, etat, maintenant);
  }();
  reponse.differe_ms = limite.delai(identifiant, maintenant);
  return reponse;
}

// The credentials are right: first access, invitation, then the session.
ReponseHttp ouvrir_session(json& compte, const json& corps, WifiState& etat, std::int64_t maintenant) {
  std::string code_invite = rogner(texte(corps, "code_invite"));
  std::string nouveau_sel = texte(corps, "nouveau_sel_hex");
  std::string nouveau_pin = texte(corps, "nouveau_pin_hash_hex");
  std::string nouveau_mdp = texte(corps, "nouveau_mdp_hash_hex");
  std::string libelle = est_texte(corps, "device_label")
                            ? premiers_caracteres(texte(corps, "device_label"), kLibelleAppareilMax)
                            : std::string("Appareil collaborateur");

  if (vrai(compte, "premier_acces")) {
    if (nouveau_sel.empty() || nouveau_pin.empty() || nouveau_mdp.empty())
      return refus(400,
                   "Premier accès : vous devez définir votre nouveau mot de passe personnel "
                   "(6+ caractères) et votre nouveau PIN à 6 chiffres.");
    compte["sel_hex"] = nouveau_sel;
    compte["pin_hash_hex"] = nouveau_pin;
    compte["mot_de_passe_hash_hex"] = nouveau_mdp;
    compte["premier_acces"] = false;
    etat.comptes_modifies = true;
  }

  if (!code_invite.empty()) {
    bool une = false;
    for (json& inv : etat.invitations) {
      if (est_texte(inv, "code") && texte(inv, "code") == code_invite) {
        inv["statut"] = "consommee";
        une = true;
      }
    }
    if (une) etat.invitations_modifiees = true;
  }

  std::string jeton = generer_jeton();
  const json* id = membre(compte, "id");
  // Sessions only grow here: the ones ended long ago go first.
  elaguer_sessions(etat, maintenant);
  etat.sessions.push_back(json{
      {"token", jeton},
      {"compte_id", id != nullptr ? *id : json("")},
      {"identifiant", texte(compte, "identifiant")},
      {"nom_complet", texte(compte, "nom_complet")},
      {"role", est_texte(compte, "role") ? texte(compte, "role") : "operateur"},
      {"device_label", libelle},
      {"cree_le_ms", maintenant},
      {"derniere_activite_ms", maintenant},
      {"expire_le_ms", maintenant + kDureeSessionMs},
      {"revoquee", false},
  });
  sauver(etat);
  return reponse_json(200, json{{"ok", true},
                                {"token", jeton},
                                {"compte", compte_public(compte)},
                                {"structure", etat.structure},
                                {"revision", etat.revision}});
}

std::shared_ptr<const std::string> texte_partage(std::string texte) {
  return std::make_shared<const std::string>(std::move(texte));
}

ReponseHttp api_snapshot(const Requete& requete, WifiState& etat, std::int64_t maintenant) {
  auto verif = verifier_session(etat, requete.jeton, maintenant);
  if (auto* r = std::get_if<RefusSession>(&verif)) return refus(r->statut, r->erreur);
  const json& compte = std::get<SessionVerifiee>(verif).compte;

  std::string debut = json_texte(json{
      {"ok", true}, {"revision", etat.revision}, {"structure", etat.structure}, {"compte", compte_public(compte)},
      {"conflits", etat.conflits}});
  debut.pop_back();  // its closing brace: the tables follow
  debut += ",\"tables\":{";
  ReponseHttp reponse{200, kTypeJson, std::move(debut)};

  // The tables are the bulk of the answer: each is encoded once and then shared.
  auto& cache = etat.cache_snapshot;
  std::string separateur;
  for (auto it = etat.tables.begin(); it != etat.tables.end(); ++it) {
    auto& texte_table = cache.tables[it.key()];
    if (!texte_table) texte_table = texte_partage(json_texte(it.value()));
    reponse.suite.push_back(texte_partage(separateur + json_texte(it.key()) + ":"));
    reponse.suite.push_back(texte_table);
    separateur = ",";
  }
  if (!cache.tombstones) cache.tombstones = texte_partage(json_texte(etat.tombstones));
  reponse.suite.push_back(texte_partage("},\"tombstones\":"));
  reponse.suite.push_back(cache.tombstones);
  reponse.suite.push_back(texte_partage("}"));
  return reponse;
}

void retirer_tombstones(json& tombstones, const std::string& table, const json& id) {
  json gardees = json::array();
  for (json& t : tombstones) {
    const json* id_t = membre(t, "id");
    if (texte(t, "table") == table && id_t != nullptr && *id_t == id) continue;
    gardees.push_back(std::move(t));
  }
  tombstones = std::move(gardees);
}

void changement_applique(WifiState& etat, const std::string& table, const std::string& op_uuid) {
  etat.applied_op_uuids.push_back(op_uuid);
  while (etat.applied_op_uuids.size() > kOpUuidsMax) etat.applied_op_uuids.pop_front();
  ++etat.revision;
  etat.cache_snapshot.tables.erase(table);
  etat.cache_snapshot.tombstones.reset();
  sauver(etat);
}

ReponseHttp api_mutate(const Requete& requete, const json& corps, WifiState& etat, std::int64_t maintenant) {
  auto verif = verifier_session(etat, requete.jeton, maintenant);
  if (auto* r = std::get_if<RefusSession>(&verif)) return refus(r->statut, r->erreur);
  const json& compte = std::get<SessionVerifiee>(verif).compte;

  std::string role = est_texte(compte, "role") ? texte(compte, "role") : "lecteur";
  std::string auteur = est_texte(compte, "identifiant") ? texte(compte, "identifiant") : "collab";
  std::string type = texte(corps, "type");
  std::string table = texte(corps, "table");
  std::string op_uuid = texte(corps, "op_uuid");
  bool force = vrai(corps, "force");

  if (role == "lecteur") return refus(403, "Rôle Lecteur : accès strictement en lecture seule.");
  if (role == "operateur" && type == "delete")
    return refus(403, "Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire.");
  if (table.empty() || op_uuid.empty()) return refus(400, "Paramètres de mutation incomplets (table/op_uuid).");
  // Every identifier is kept in memory and in the state file: a long one would make both grow.
  const json* record = membre(corps, "record");
  std::size_t longueur_id = texte(type == "upsert" && record != nullptr ? *record : corps, "id").size();
  if (table.size() > kIdentifiantMax || op_uuid.size() > kIdentifiantMax || longueur_id > kIdentifiantMax)
    return refus(400, "Paramètres de mutation trop longs (table/op_uuid/id : 128 octets au plus).");
  if (!etat.tables_registres.contains(table))
    return refus(400, "Table de registre inconnue sur l'appareil maître.");
  if (std::find(etat.applied_op_uuids.begin(), etat.applied_op_uuids.end(), op_uuid) != etat.applied_op_uuids.end())
    return reponse_json(200, json{{"ok", true}, {"idempotent", true}, {"revision", etat.revision}});

  std::string horodatage = horodatage_iso(maintenant);

  if (type == "upsert") {
    if (record == nullptr || !record->is_object()) return refus(400, "Enregistrement manquant.");
    if (texte(*record, "id").empty()) return refus(400, "Identifiant d'enregistrement manquant.");
    const json& id = (*record)["id"];
    std::optional<std::uint64_t> base = entier_positif(corps, "base_version");

    auto it_table = etat.tables.find(table);
    if (it_table != etat.tables.end() && !it_table->is_array())
      return refus(400, "Table de données invalide sur l'appareil maître.");
    json* trouve = nullptr;
    if (it_table != etat.tables.end()) {
      for (json& ligne : *it_table) {
        const json* id_ligne = membre(ligne, "id");
        if (id_ligne != nullptr && *id_ligne == id) {
          trouve = &ligne;
          break;
        }
      }
    }

    std::uint64_t version = 1;
    if (trouve != nullptr) {
      std::uint64_t actuelle = entier_positif(*trouve, "version_enregistrement").value_or(1);
      if (base && !force && *base < actuelle)
        return reponse_json(409, json{{"ok", false},
                                      {"conflict", true},
                                      {"erreur", "Conflit de version : cette fiche a été modifiée ailleurs."},
                                      {"current", *trouve},
                                      {"revision", etat.revision}});
      std::uint64_t plus_grande = std::max(actuelle, base.value_or(actuelle));
      version = plus_grande == UINT64_MAX ? plus_grande : plus_grande + 1;
    }
    std::string cree_le = trouve != nullptr && est_texte(*trouve, "cree_le") ? texte(*trouve, "cree_le") : horodatage;

    json stocke = *record;
    stocke["version_enregistrement"] = version;
    stocke["op_uuid"] = op_uuid;
    stocke["cree_le"] = cree_le;
    stocke["modifie_le"] = horodatage;
    stocke["est_formation"] = false;
    if (trouve != nullptr) {
      *trouve = stocke;
    } else {
      if (it_table == etat.tables.end()) etat.tables[table] = json::array();
      etat.tables[table].push_back(stocke);
    }
    retirer_tombstones(etat.tombstones, table, stocke["id"]);
    etat.mutations.push_back(
        json{{"op_uuid", op_uuid}, {"type", "upsert"}, {"table", table}, {"record", stocke}, {"utilisateur", auteur}});
    changement_applique(etat, table, op_uuid);
    return reponse_json(200, json{{"ok", true}, {"record", stocke}, {"revision", etat.revision}});
  }

  if (type == "delete") {
    std::string id = texte(corps, "id");
    if (id.empty()) return refus(400, "Identifiant à supprimer manquant.");
    auto it_table = etat.tables.find(table);
    if (it_table != etat.tables.end() && it_table->is_array()) {
      json gardees = json::array();
      for (json& ligne : *it_table) {
        const json* id_ligne = membre(ligne, "id");
        if (id_ligne != nullptr && id_ligne->is_string() && id_ligne->get<std::string>() == id) continue;
        gardees.push_back(std::move(ligne));
      }
      *it_table = std::move(gardees);
    }
    retirer_tombstones(etat.tombstones, table, json(id));
    etat.tombstones.push_back(json{{"table", table}, {"id", id}, {"deleted_at", horodatage}, {"deleted_by", auteur}});
    // With the time it was made (queued offline, it may arrive much later): the principal keeps a
    // record it wrote after the deletion. A device's clock ahead of ours counts as now.
    std::string faite_le = horodatage;
    if (std::string cree = texte(corps, "cree_le"); est_horodatage_iso(cree) && cree < horodatage) faite_le = cree;
    etat.mutations.push_back(json{{"op_uuid", op_uuid},
                                  {"type", "delete"},
                                  {"table", table},
                                  {"id", id},
                                  {"utilisateur", auteur},
                                  {"deleted_at", faite_le}});
    changement_applique(etat, table, op_uuid);
    return reponse_json(200, json{{"ok", true}, {"revision", etat.revision}});
  }

  return refus(400, "Type de mutation inconnu.");
}

ReponseHttp api_logout(const Requete& requete, WifiState& etat) {
  bool fin = false;
  if (!requete.jeton.empty()) {
    for (json& session : etat.sessions) {
      if (egal_temps_constant(texte(session, "token"), requete.jeton)) {
        session["revoquee"] = true;
        fin = true;
      }
    }
  }
  // Anyone may call this: an unknown token must not cost a disk flush under the mutex.
  if (fin) sauver(etat);
  return reponse_json(200, json{{"ok", true}});
}

std::size_t profondeur_json(std::string_view texte) {
  std::size_t profondeur = 0, maximum = 0;
  bool dans_texte = false;
  for (std::size_t i = 0; i < texte.size(); ++i) {
    char c = texte[i];
    if (dans_texte) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        dans_texte = false;
    } else if (c == '"') {
      dans_texte = true;
    } else if (c == '[' || c == '{') {
      maximum = std::max(maximum, ++profondeur);
    } else if ((c == ']' || c == '}') && profondeur > 0) {
      --profondeur;
    }
  }
  return maximum;
}

}  // namespace

json lire_corps_json(std::string_view corps) {
  // Copying, comparing and writing JSON recurse: a body nested deeper than any record
  // could be would exhaust a connection thread's stack.
  if (profondeur_json(corps) > kProfondeurJsonMax) return json::object();
  json valeur = json::parse(corps.begin(), corps.end(), nullptr, false);
  return valeur.is_object() ? valeur : json::object();
}

std::optional<ReponseHttp> refus_taille(const Requete& tete) {
  if (!est_route_api(tete.methode, tete.chemin)) return std::nullopt;
  const std::string& c = tete.chemin;
  bool sans_session = c == "/api/wifi/login" || c == "/api/wifi/rejoindre" || c == "/api/wifi/logout" ||
                      c == "/api/wifi/salt";
  if (sans_session && tete.longueur_contenu > kCorpsSansSessionMax)
    return refus(413, "Requête trop volumineuse pour l'appareil maître.");
  return std::nullopt;
}

std::optional<ReponseHttp> refus_avant_corps(const Requete& tete, WifiRuntime& runtime) {
  if (auto r = refus_taille(tete)) return r;
  if (tete.methode == "POST" && tete.chemin == "/api/wifi/mutate") {
    std::lock_guard verrou(runtime.verrou);
    auto verif = verifier_session(runtime.etat, tete.jeton, runtime.maintenant());
    if (auto* r = std::get_if<RefusSession>(&verif)) return refus(r->statut, r->erreur);
  }
  return std::nullopt;
}

bool est_route_api(std::string_view methode, std::string_view chemin) {
  if (methode == "GET")
    return chemin == "/api/wifi/info" || chemin == "/api/wifi/salt" || chemin == "/api/wifi/snapshot";
  if (methode == "POST")
    return chemin == "/api/wifi/rejoindre" || chemin == "/api/wifi/login" || chemin == "/api/wifi/mutate" ||
           chemin == "/api/wifi/logout";
  return false;
}

ReponseHttp repondre_api(const Requete& requete, const json& corps, WifiState& etat, const OptionsWifi& options) {
  try {
    std::int64_t maintenant = options.horloge ? options.horloge() : horloge_systeme();
    const std::string& c = requete.chemin;
    if (c == "/api/wifi/info") return api_info(requete, etat, maintenant);
    if (c == "/api/wifi/salt") return api_salt(requete, etat);
    if (c == "/api/wifi/rejoindre") return api_rejoindre(requete, corps, etat, maintenant);
    if (c == "/api/wifi/login") return api_login(requete, corps, etat, maintenant);
    if (c == "/api/wifi/snapshot") return api_snapshot(requete, etat, maintenant);
    if (c == "/api/wifi/mutate") return api_mutate(requete, corps, etat, maintenant);
    if (c == "/api/wifi/logout") return api_logout(requete, etat);
    return refus(404, "Adresse inconnue sur l'appareil maître.");
  } catch (...) {
    // Handlers check before they change anything, so a surprise here leaves the state whole.
    signaler_exception();
    return refus(400, "Requête impossible à traiter sur l'appareil maître.");
  }
}

std::variant<SessionVerifiee, RefusSession> verifier_session(WifiState& etat, std::string_view jeton,
                                                             std::int64_t maintenant) {
  if (jeton.empty()) return RefusSession{401, "Jeton de session manquant."};
  json* session = nullptr;
  std::size_t index = 0;
  for (std::size_t i = 0; i < etat.sessions.size(); ++i) {
    if (egal_temps_constant(texte(etat.sessions[i], "token"), jeton)) {
      session = &etat.sessions[i];
      index = i;
      break;
    }
  }
  if (session == nullptr) return RefusSession{401, "Session inconnue ou expirée."};
  if (vrai(*session, "revoquee")) return RefusSession{401, "Session révoquée par le Propriétaire."};
  if (millisecondes(*session, "expire_le_ms") < maintenant) {
    (*session)["revoquee"] = true;
    return RefusSession{401, "Session expirée (durée maximale de 24 heures atteinte)."};
  }
  const json* derniere = membre(*session, "derniere_activite_ms");
  std::uint64_t inactivite = derniere == nullptr
                                 ? static_cast<std::uint64_t>(std::max<std::int64_t>(maintenant, 0))
                                 : inactivite_ms(millisecondes(*session, "derniere_activite_ms"), maintenant);
  if (inactivite > kInactiviteMaxMs) {
    (*session)["revoquee"] = true;
    return RefusSession{401, "Session expirée après 5 minutes d'inactivité."};
  }
  const json* compte = nullptr;
  for (const json& c : etat.comptes) {
    if (meme_id(c, "id", *session, "compte_id")) {
      compte = &c;
      break;
    }
  }
  if (compte == nullptr) return RefusSession{401, "Compte collaborateur introuvable."};
  if (!vrai(*compte, "actif")) {
    (*session)["revoquee"] = true;
    return RefusSession{401, "Ce compte a été révoqué par le Propriétaire."};
  }
  (*session)["derniere_activite_ms"] = maintenant;
  return SessionVerifiee{index, *compte};
}

std::string generer_jeton() {
  unsigned char octets[32];
  if (!plateforme::octets_aleatoires(octets)) throw std::runtime_error("source aléatoire indisponible");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string jeton;
  jeton.reserve(64);
  for (unsigned char o : octets) {
    jeton += kHex[o >> 4];
    jeton += kHex[o & 0xF];
  }
  return jeton;
}

json compte_public(const json& compte) {
  json copie = compte;
  if (copie.is_object()) {
    copie.erase("sel_hex");
    copie.erase("pin_hash_hex");
    copie.erase("mot_de_passe_hash_hex");
  }
  return copie;
}

bool est_horodatage_iso(std::string_view t) {
  // "2026-11-14T22:13:20.000Z": compared as text with the times the server writes.
  static constexpr std::string_view kModele = "0000-00-00T00:00:00.000Z";
  if (t.size() != kModele.size()) return false;
  for (std::size_t i = 0; i < t.size(); ++i)
    if (kModele[i] == '0' ? (t[i] < '0' || t[i] > '9') : t[i] != kModele[i]) return false;
  return true;
}

std::string horodatage_iso(std::int64_t ms) {
  using namespace std::chrono;
  if (ms < 0) ms = 0;
  sys_time<milliseconds> instant{milliseconds(ms)};
  sys_days jour = floor<days>(instant);
  year_month_day date(jour);
  hh_mm_ss heure(instant - jour);
  char tampon[64];
  std::snprintf(tampon, sizeof tampon, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(heure.hours().count()), static_cast<int>(heure.minutes().count()),
                static_cast<int>(heure.seconds().count()), static_cast<int>(heure.subseconds().count()));
  return tampon;
}

std::string parametre_requete(std::string_view requete, std::string_view nom) {
  while (true) {
    std::size_t fin = requete.find('&');
    std::string_view paire = requete.substr(0, fin);
    std::size_t egal = paire.find('=');
    std::string_view cle = paire.substr(0, egal);
    if (cle == nom) {
      std::string_view valeur = egal == std::string_view::npos ? "" : paire.substr(egal + 1);
      std::string octets;
      for (std::size_t i = 0; i < valeur.size(); ++i) {
        char c = valeur[i];
        auto hex = [](char h) -> int {
          if (h >= '0' && h <= '9') return h - '0';
          if (h >= 'a' && h <= 'f') return h - 'a' + 10;
          if (h >= 'A' && h <= 'F') return h - 'A' + 10;
          return -1;
        };
        if (c == '+') {
          octets += ' ';
        } else if (c == '%' && i + 2 < valeur.size() && hex(valeur[i + 1]) >= 0 && hex(valeur[i + 2]) >= 0) {
          octets += static_cast<char>(hex(valeur[i + 1]) * 16 + hex(valeur[i + 2]));
          i += 2;
        } else {
          octets += c;
        }
      }
      return utf8_repare(octets);
    }
    if (fin == std::string_view::npos) return {};
    requete.remove_prefix(fin + 1);
  }
}

}  // namespace velmor
