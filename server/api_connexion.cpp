/*
 * Handles joining, signing in and out, and session checks for devices, all over the shared
 * WifiState. api_salt and api_login both go through refus_avant_connexion, so the lock, the
 * per-address block and the server-wide admission are decided the same way for known and unknown
 * identifiers. An unknown identifier gets a keyed-hash salt from sel_factice. api_rejoindre
 * matches an invitation code and marks it reserved. api_login checks the digests and hands over to
 * ouvrir_session, which applies first-access credentials, consumes the invitation and appends a
 * session record. verifier_session is what later calls rely on. Changes are only flagged through
 * sauver and the *_modifiees fields.
 */
#include "server/api_connexion.h"

#include <algorithm>
#include <optional>

#include "server/api_outils.h"
#include "server/hmac_sha256.h"
#include "server/http/plateforme.h"
#include "server/limites_api.h"

namespace velmor {

using nlohmann::json;

namespace {

// An account counts as having a password exactly when its stored password digest is non-empty
// text. api_login compares a password only in that case, and the phone learns this flag from
// api_salt and api_rejoindre.
bool a_mot_de_passe(const json& compte) { return !texte(compte, "mot_de_passe_hash_hex").empty(); }

// Index of the first account whose identifier, lower-cased, is `identifiant`.
std::optional<std::size_t> trouver_compte(const WifiState& etat, const std::string& identifiant) {
  // A linear scan where the first match wins, so of two accounts whose identifiers differ only in
  // case, only the earlier is ever found. The argument must already be lower-cased, or it can
  // never equal the lower-cased stored value.
  for (std::size_t i = 0; i < etat.comptes.size(); ++i) {
    const json& compte = etat.comptes[i];
    if (est_texte(compte, "identifiant") && minuscules(texte(compte, "identifiant")) == identifiant) return i;
  }
  return std::nullopt;
}

// Both members must exist and be equal as JSON values. Two missing ids never match, and a number 5
// does not equal the string "5".
bool meme_id(const json& a, std::string_view cle_a, const json& b, std::string_view cle_b) {
  const json* x = membre(a, cle_a);
  const json* y = membre(b, cle_b);
  return x != nullptr && y != nullptr && *x == *y;
}

// Whether the invitation was made for the account of `identifiant` (lower-cased).
bool invitation_de(const json& invitation, const std::string& identifiant, const WifiState& etat) {
  // An empty identifier owns no invitation, so an account without an identifier cannot claim or
  // consume one.
  if (identifiant.empty()) return false;
  if (minuscules(texte(invitation, "identifiant")) == identifiant) return true;
  // Otherwise the invitation may name the account by its id in collaborateur_id rather than by
  // identifier text.
  auto i = trouver_compte(etat, identifiant);
  return i && meme_id(etat.comptes[*i], "id", invitation, "collaborateur_id");
}

// Rounds up to whole seconds and stays in seconds up to 90. For example, 1500 ms gives "2
// secondes" and 90001 ms gives 91 s, then (91+59)/60 = 2, so "2 minutes". 0 ms gives "0 seconde".
std::string delai_en_clair(std::int64_t ms) {
  std::int64_t secondes = (ms + 999) / 1000;
  if (secondes <= 90) return std::to_string(secondes) + (secondes > 1 ? " secondes" : " seconde");
  std::int64_t minutes = (secondes + 59) / 60;
  return std::to_string(minutes) + " minutes";
}

// Rounds up to whole minutes, never below one. For example, 61000 ms gives (61000+59999)/60000 = 2
// minutes, and 0 ms gives "1 minute".
std::string minutes_en_clair(std::int64_t ms) {
  std::int64_t minutes = std::max<std::int64_t>(1, (ms + 59999) / 60000);
  return std::to_string(minutes) + (minutes > 1 ? " minutes" : " minute");
}

// Declared ahead because api_login calls it while its definition sits after the public functions,
// in the second anonymous namespace.
ReponseHttp ouvrir_session(json& compte, const json& corps, WifiState& etat, std::int64_t maintenant);

// Each byte becomes two lower-case hex digits, high nibble first, so the result is exactly 2·n
// characters.
std::string en_hex(const unsigned char* octets, std::size_t n) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    hex += kHex[octets[i] >> 4];
    hex += kHex[octets[i] & 0xF];
  }
  return hex;
}

// A full limiter refuses newcomers, never a device already signed in.
bool session_valide(const Requete& requete, WifiState& etat, std::int64_t maintenant) {
  // A device holding a live token gets past a full admission limiter. Calling verifier_session
  // here also refreshes that session's activity time, or revokes it if it has lapsed.
  return !requete.jeton.empty() && static_cast<bool>(verifier_session(etat, requete.jeton, maintenant));
}

// Retry-After is the code window in whole seconds, truncated by the integer division.
ReponseHttp trop_de_monde(std::string texte) {
  ReponseHttp r = refus(429, std::move(texte));
  r.entetes.emplace_back("Retry-After", std::to_string(kFenetreCodesMs / 1000));
  return r;
}

// The refusals that come before a PIN is checked, the same for salt and sign-in and for
// known and unknown identifiers.
std::optional<ReponseHttp> refus_avant_connexion(const Requete& requete, const std::string& identifiant,
                                                 WifiState& etat, std::int64_t maintenant) {
  // The order matters: an identifier lock (423) applies from every address, then the block for
  // this address with its remaining wait, then server-wide admission.
  LimiteConnexions& limite = etat.limites.connexions;
  if (limite.verrouille(identifiant))
    return refus(423,
                 "Ce compte est verrouillé après trop de tentatives incorrectes. Demandez au Propriétaire de le "
                 "débloquer sur l'appareil maître.");
  if (auto attente = limite.blocage(identifiant, requete.adresse_client, maintenant))
    return refus(401, "Trop de tentatives incorrectes depuis cet appareil pour ce compte. Réessayez dans " +
                          delai_en_clair(*attente) + ".");
  // The token is consulted only when the limiter refuses the newcomer.
  if (!limite.accueille(identifiant, requete.adresse_client, maintenant) && !session_valide(requete, etat, maintenant))
    return trop_de_monde("Trop de tentatives de connexion sur le réseau. Réessayez dans quelques minutes.");
  return std::nullopt;
}

// What an unknown identifier's salt looks like: the same shape as a real one, stable for the
// identifier while the server runs, and telling nobody that the account does not exist.
Resultat<std::string> sel_factice(WifiState& etat, const std::string& identifiant) {
  // The secret is created on the first unknown identifier and reused afterwards, so the same
  // identifier gets the same fake salt for as long as the secret lasts.
  std::string& secret = etat.limites.secret_sels;
  if (secret.empty()) {
    unsigned char octets[32];
    // On failure the secret stays empty, so the next call tries the random source again.
    if (!plateforme::octets_aleatoires(octets)) return echec("Source aléatoire du système indisponible.");
    secret.assign(reinterpret_cast<const char*>(octets), sizeof octets);
  }
  auto empreinte = hmac_sha256(secret, "sel|" + identifiant);
  // Only the first 16 bytes of the digest are used, giving 32 hex characters.
  return en_hex(empreinte.data(), 16);
}

}  // namespace

// A phone polls this every few seconds; sending its token keeps its session alive without a
// snapshot download, and tells it at once when the session has ended. Without a token the answer
// is the public one.
ReponseHttp api_info(const Requete& requete, WifiState& etat, std::int64_t maintenant) {
  // A token that is sent but fails verification gets the verifier's refusal, which is always a
  // 401, instead of the public facts. A valid one has its activity refreshed.
  if (!requete.jeton.empty()) {
    auto verif = verifier_session(etat, requete.jeton, maintenant);
    if (!verif) return refus(verif.erreur());
  }
  std::string nom = texte(etat.structure, "nomOrganisme");
  // A missing or non-text nomOrganisme falls back to the default name.
  if (!est_texte(etat.structure, "nomOrganisme")) nom = "Mon Entreprise";
  return reponse_json(200, json{{"mode_principal", true},
                                {"app_nom", etat.app_nom},
                                {"app_version", etat.app_version},
                                {"structure_nom", nom},
                                {"revision", etat.revision},
                                // Phones stamp their records with this clock, not their own.
                                {"heure_ms", maintenant}});
}

ReponseHttp api_salt(const Requete& requete, WifiState& etat, std::int64_t maintenant) {
  // The identifier comes from the query string, trimmed and lower-cased so lookups ignore case. An
  // absent parameter reads as empty, which still goes through the refusals and gets a fake salt.
  std::string identifiant = minuscules(rogner(parametre_requete(requete.requete, "identifiant")));
  // The refusals run before the lookup, so a locked or blocked identifier answers the same way
  // whether or not its account exists.
  if (auto r = refus_avant_connexion(requete, identifiant, etat, maintenant)) return *r;
  auto i = trouver_compte(etat, identifiant);
  // Only an existing, revoked account is singled out, with a 403 given after the shared refusals.
  if (i && !vrai(etat.comptes[*i], "actif")) return refus(403, "Ce compte a été révoqué par le Propriétaire.");
  std::string sel;
  if (i) {
    sel = texte(etat.comptes[*i], "sel_hex");
  } else {
    auto factice = sel_factice(etat, identifiant);
    // The only way sel_factice fails is an unavailable random source, which is reported with a
    // generic 400.
    if (!factice) return refus(400, "Requête impossible à traiter sur l'appareil maître.");
    sel = *factice;
  }
  // An unknown identifier reads as an account with a password, as most are.
  return reponse_json(200, json{{"ok", true},
                                {"sel_hex", sel},
                                {"a_mot_de_passe", i ? a_mot_de_passe(etat.comptes[*i]) : true},
                                {"premier_acces", i ? vrai(etat.comptes[*i], "premier_acces") : false}});
}

ReponseHttp api_rejoindre(const Requete& requete, const json& corps, WifiState& etat, std::int64_t maintenant) {
  // A million codes: guessing is limited per address and for the whole server.
  LimiteCodes& limite = etat.limites.codes;
  // The server-wide admission check comes first. As at sign-in, a device that already has a live
  // session is not turned away by it.
  if (!limite.accueille(requete.adresse_client, maintenant) && !session_valide(requete, etat, maintenant))
    return trop_de_monde("Trop d'appareils essaient des codes en ce moment. Réessayez dans " +
                         minutes_en_clair(kFenetreCodesMs) + ".");
  // While this address is made to wait, each further try is reported with limite.refus.
  // Retry-After rounds the wait up to seconds, so 1500 ms gives 2.
  if (auto attente = limite.attente(requete.adresse_client, maintenant)) {
    limite.refus(requete.adresse_client, maintenant);
    ReponseHttp r = refus(429, "Trop de tentatives de code. Réessayez dans " + minutes_en_clair(*attente) + ".");
    r.entetes.emplace_back("Retry-After", std::to_string((*attente + 999) / 1000));
    return r;
  }
  // The code is compared as exact text after trimming.
  std::string code = rogner(texte(corps, "code"));
  // A phone that names its identifier gets only an invitation made for it.
  std::string identifiant = minuscules(rogner(texte(corps, "identifiant")));
  json* invitation = nullptr;
  // The first invitation with this code wins, whatever its status, so a consumed invitation
  // sharing a code ends the search.
  for (json& inv : etat.invitations) {
    if (est_texte(inv, "code") && texte(inv, "code") == code &&
        (identifiant.empty() || invitation_de(inv, identifiant, etat))) {
      invitation = &inv;
      break;
    }
  }
  if (invitation == nullptr) {
    // Only an unknown code counts as a failure for the address. A used, cancelled or expired code
    // does not.
    limite.echec(requete.adresse_client, maintenant);
    return refus(404, "Code d'invitation introuvable sur l'appareil maître.");
  }
  std::string statut = texte(*invitation, "statut");
  if (statut == "consommee") return refus(400, "Cette invitation a déjà été utilisée.");
  if (statut == "annulee") return refus(400, "Cette invitation a été annulée.");
  // An absent or zero expiry means the invitation never expires. Clamping to INT64_MAX before the
  // signed cast keeps a huge value from turning negative and reading as expired.
  std::uint64_t expire = entier_positif(*invitation, "expire_le_ms").value_or(0);
  if (expire != 0 && static_cast<std::int64_t>(std::min<std::uint64_t>(expire, INT64_MAX)) < maintenant) {
    (*invitation)["statut"] = "expiree";
    etat.invitations_modifiees = true;
    return refus(400, "Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire.");
  }
  // The account is found by collaborateur_id or by the invitation's lower-cased identifier,
  // whichever matches first.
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
  // The role defaults to operateur when the account has none as text.
  return reponse_json(200, json{{"ok", true},
                                {"identifiant", texte(*compte, "identifiant")},
                                {"nom_complet", texte(*compte, "nom_complet")},
                                {"role", est_texte(*compte, "role") ? texte(*compte, "role") : "operateur"},
                                {"premier_acces", vrai(*compte, "premier_acces")},
                                {"a_mot_de_passe", a_mot_de_passe(*compte)},
                                {"sel_hex", texte(*compte, "sel_hex")}});
}

ReponseHttp api_login(const Requete& requete, const json& corps, WifiState& etat, std::int64_t maintenant) {
  // The phone sends digests, not the PIN or password, and they are compared as text with the
  // stored digests.
  std::string identifiant = minuscules(rogner(texte(corps, "identifiant")));
  std::string pin = texte(corps, "pin_hash_hex");
  std::string mdp = texte(corps, "mot_de_passe_hash_hex");

  // A revoked account is refused before any limiter step, so its attempts neither count as
  // failures nor meet the lock.
  auto i = trouver_compte(etat, identifiant);
  if (i && !vrai(etat.comptes[*i], "actif"))
    return refus(403, "Ce compte collaborateur a été révoqué par le Propriétaire.");

  // The salt is public and a PIN has only a million values: guessing is slowed down for the
  // identifier, locked for the guessing address, and past a budget locked for everyone until
  // the owner lifts it. An unknown identifier goes the same way, so that none can be told apart.
  LimiteConnexions& limite = etat.limites.connexions;
  std::uint32_t adresse = requete.adresse_client;
  // The lambda is invoked at once so that every outcome, refusals included, leaves through the
  // single differe_ms assignment below.
  ReponseHttp reponse = [&] {
    if (auto r = refus_avant_connexion(requete, identifiant, etat, maintenant)) return *r;
    auto echoue = [&](std::string texte) {
      // The limiter is told whether the identifier matches a real account.
      limite.echec(identifiant, adresse, maintenant, i.has_value());
      // A failure that leaves the identifier locked requests a save of the state.
      if (limite.verrouille(identifiant)) sauver(etat);
      return refus(401, std::move(texte));
    };
    // An unknown identifier fails with the same message as a wrong PIN.
    if (!i) return echoue("Code PIN incorrect.");
    json& compte = etat.comptes[*i];
    std::string pin_compte = texte(compte, "pin_hash_hex");
    // An empty PIN digest is refused before comparing, even if the stored one is also empty.
    if (pin.empty() || !egal_temps_constant(pin, pin_compte)) return echoue("Code PIN incorrect.");
    std::string mdp_compte = texte(compte, "mot_de_passe_hash_hex");
    // A password is checked only when the account has one, and its failure has its own message.
    if (!mdp_compte.empty() && !egal_temps_constant(mdp, mdp_compte)) return echoue("Mot de passe incorrect.");
    // Success is recorded before the session opens, so it still counts even if ouvrir_session then
    // refuses an incomplete first access.
    limite.succes(identifiant, adresse);
    return ouvrir_session(compte, corps, etat, maintenant);
  }();
  // The delay applies to every answer, successes included, and comes from the limiter's state for
  // the identifier.
  reponse.differe_ms = limite.delai(identifiant, maintenant);
  return reponse;
}

// Every session with a matching token is revoked, since the loop does not stop at the first. The
// answer is the same 200 whether or not the token was known.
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

Resultat<SessionVerifiee> verifier_session(WifiState& etat, std::string_view jeton, std::int64_t maintenant) {
  // An empty token is refused with 401 before any scan.
  if (jeton.empty()) return echec("Jeton de session manquant.", 401);
  json* session = nullptr;
  std::size_t index = 0;
  for (std::size_t i = 0; i < etat.sessions.size(); ++i) {
    // Each stored token is compared in constant time. The first match is taken, and its index goes
    // back to the caller.
    if (egal_temps_constant(texte(etat.sessions[i], "token"), jeton)) {
      session = &etat.sessions[i];
      index = i;
      break;
    }
  }
  if (session == nullptr) return echec("Session inconnue ou expirée.", 401);
  if (vrai(*session, "revoquee")) return echec("Session révoquée par le Propriétaire.", 401);
  // A session past its fixed end is marked revoked in memory. No save is requested here.
  if (millisecondes(*session, "expire_le_ms") < maintenant) {
    (*session)["revoquee"] = true;
    return echec("Session expirée (durée maximale de 24 heures atteinte).", 401);
  }
  const json* derniere = membre(*session, "derniere_activite_ms");
  // A session without a last-activity time counts as idle since time zero, that is, for
  // `maintenant` milliseconds.
  std::uint64_t inactivite = derniere == nullptr
                                 ? static_cast<std::uint64_t>(std::max<std::int64_t>(maintenant, 0))
                                 : inactivite_ms(millisecondes(*session, "derniere_activite_ms"), maintenant);
  if (inactivite > kInactiviteMaxMs) {
    (*session)["revoquee"] = true;
    return echec("Session expirée après 5 minutes d'inactivité.", 401);
  }
  const json* compte = nullptr;
  for (const json& c : etat.comptes) {
    // The account is found by equal JSON ids between the account's id and the session's compte_id.
    if (meme_id(c, "id", *session, "compte_id")) {
      compte = &c;
      break;
    }
  }
  // A missing account refuses without marking the session revoked.
  if (compte == nullptr) return echec("Compte collaborateur introuvable.", 401);
  if (!vrai(*compte, "actif")) {
    (*session)["revoquee"] = true;
    return echec("Ce compte a été révoqué par le Propriétaire.", 401);
  }
  (*session)["derniere_activite_ms"] = maintenant;
  // The account is held by value in SessionVerifiee, so callers get a copy, not a reference into
  // etat.comptes.
  return SessionVerifiee{index, *compte};
}

// A failure of the random source is passed on, and no token is produced.
Resultat<std::string> generer_jeton() {
  unsigned char octets[32];
  if (!plateforme::octets_aleatoires(octets)) return echec("Source aléatoire du système indisponible.");
  return en_hex(octets, sizeof octets);
}

// Works on a copy, and anything that is not an object is returned unchanged.
json compte_public(const json& compte) {
  json copie = compte;
  if (copie.is_object()) {
    copie.erase("sel_hex");
    copie.erase("pin_hash_hex");
    copie.erase("mot_de_passe_hash_hex");
  }
  return copie;
}

namespace {

// The credentials are right: first access, invitation, then the session.
ReponseHttp ouvrir_session(json& compte, const json& corps, WifiState& etat, std::int64_t maintenant) {
  // First, so that nothing has changed when the system has no random source.
  Resultat<std::string> jeton = generer_jeton();
  // A refusal here leaves the account, the invitations and the sessions unchanged.
  if (!jeton) return refus(400, "Requête impossible à traiter sur l'appareil maître.");
  std::string code_invite = rogner(texte(corps, "code_invite"));
  std::string nouveau_sel = texte(corps, "nouveau_sel_hex");
  std::string nouveau_pin = texte(corps, "nouveau_pin_hash_hex");
  std::string nouveau_mdp = texte(corps, "nouveau_mdp_hash_hex");
  // A device label that is not text gets the default. Text is cut to its first kLibelleAppareilMax
  // characters.
  std::string libelle = est_texte(corps, "device_label")
                            ? premiers_caracteres(texte(corps, "device_label"), kLibelleAppareilMax)
                            : std::string("Appareil collaborateur");

  if (vrai(compte, "premier_acces")) {
    // First access needs all three new values. Without them nothing is changed and the account
    // stays in first access.
    if (nouveau_sel.empty() || nouveau_pin.empty() || nouveau_mdp.empty())
      return refus(400,
                   "Premier accès : vous devez définir votre nouveau mot de passe personnel "
                   "(6+ caractères) et votre nouveau PIN à 6 chiffres.");
    // The new salt and digests replace the old ones, and clearing premier_acces ends first access.
    compte["sel_hex"] = nouveau_sel;
    compte["pin_hash_hex"] = nouveau_pin;
    compte["mot_de_passe_hash_hex"] = nouveau_mdp;
    compte["premier_acces"] = false;
    etat.comptes_modifies = true;
  }

  if (!code_invite.empty()) {
    bool une = false;
    // Every invitation carrying this code for this account is consumed, not just the first.
    for (json& inv : etat.invitations) {
      if (est_texte(inv, "code") && texte(inv, "code") == code_invite &&
          invitation_de(inv, minuscules(texte(compte, "identifiant")), etat)) {
        inv["statut"] = "consommee";
        une = true;
      }
    }
    if (une) etat.invitations_modifiees = true;
  }

  const json* id = membre(compte, "id");
  // Sessions only grow here: the ones ended long ago go first.
  elaguer_sessions(etat, maintenant);
  // The expiry is fixed at creation as maintenant + kDureeSessionMs. A missing account id is
  // stored as "".
  etat.sessions.push_back(json{
      {"token", *jeton},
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
  // Opening a session always requests a save, even when no account or invitation changed.
  sauver(etat);
  return reponse_json(200, json{{"ok", true},
                                {"token", *jeton},
                                {"compte", compte_public(compte)},
                                {"structure", etat.structure},
                                {"revision", etat.revision}});
}

}  // namespace

}  // namespace velmor
