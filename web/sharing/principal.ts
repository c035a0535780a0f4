// The principal's side of sharing: start and stop, the pull-apply-publish cycle, device revocation.
// Pulled changes go through the record store, so versions, tombstones and the journal stay right.
import type { Compte } from '../access/comptes';
import { CLE_INVITATIONS, estInvitation, modifierInvitations, type Invitation } from '../access/invitations';
import { tablesModules } from '../engine/catalogue';
import type { Valeurs } from '../engine/modele';
import { compteurChangements, db, ecrireMeta, lireMeta, prendreChangements, rendreChangements } from '../store/base';
import { fusionnerChamps } from '../replication/fusionChamps';
import { contientOp } from '../replication/lignee';
import { ecriteApres, enregistrerFiche, supprimerFiches } from '../store/fiches';
import { journaliser } from '../store/journal';
import { lireConflitsStockes, stockerConflits } from '../exchange/conflitsStockes';
import { texteErreur, texteOuVide } from '../texte';
import {
  arreterServeur,
  ETAT_WIFI_INITIAL,
  majChangements,
  majSnapshot,
  pontWifiPresent,
  revoquerSession,
  tirerMutations,
  type MutationTiree,
  type ReponseTirage,
  type EtatWifi,
  type SessionWifi,
  type TentativeCode,
} from './hoteWifi';
import { objet } from '../json';
import { construireChangements, construireSnapshot, demarrerSurSnapshot } from './snapshot';

/** Pulled mutations not yet applied: they wait here until applied, whatever happens meanwhile. */
export const CLE_MUTATIONS_TIREES = 'wifi_mutations_tirees';
/** Op ids stored here and not yet confirmed to the server, which keeps each change until then. */
export const CLE_MUTATIONS_A_CONFIRMER = 'wifi_mutations_a_confirmer';
/** Failed attempts to apply a pulled change, by op id; past the limit the change is set aside. */
export const CLE_ESSAIS_MUTATIONS = 'wifi_essais_mutations';
/** Pulled changes that kept failing: kept with their reason for the owner, never dropped. */
export const CLE_MUTATIONS_REFUSEES = 'wifi_mutations_refusees';
/** A failure may be passing (a full disk, a reload mid-write): a change is tried this many times. */
export const ESSAIS_MAX_MUTATION = 5;
/** Pulled accounts and invitations not yet merged, kept for the same reason. */
export const CLE_COMPTES_TIRES = 'wifi_comptes_tires';
export const CLE_INVITATIONS_TIREES = 'wifi_invitations_tirees';

export const MESSAGE_SANS_HOTE =
  "Le serveur Wi-Fi local intégré s'exécute nativement sur l'application Windows (.exe) et Android (.apk). En aperçu navigateur, utilisez les paquets de synchronisation (.json) ou lancez l'application installée.";

/** A device's change that met a newer principal record. */
export interface ConflitTire {
  table: string;
  id: string;
  local: Valeurs;
  distant: Valeurs;
  utilisateur: string;
}

// ---------- merges of what the server changed ----------


/**
 * Accounts to write after a pull. A device can only complete a first access (new salt and digests,
 * `premier_acces` false): only that is taken, so a revocation or any other principal change stands.
 */
export function comptesApresTirage(locaux: readonly Compte[], tires: readonly unknown[]): Compte[] {
  const modifies: Compte[] = [];
  for (const brut of tires) {
    const t = objet(brut);
    const local = t && locaux.find((c) => c.id === t.id);
    if (!t || !local || local.premier_acces !== true || t.premier_acces !== false) continue;
    if (typeof t.sel_hex !== 'string' || typeof t.pin_hash_hex !== 'string') continue;
    modifies.push({
      ...local,
      sel_hex: t.sel_hex,
      pin_hash_hex: t.pin_hash_hex,
      mot_de_passe_hash_hex: typeof t.mot_de_passe_hash_hex === 'string' ? t.mot_de_passe_hash_hex : local.mot_de_passe_hash_hex,
      premier_acces: false,
    });
  }
  return modifies;
}

const RANG_STATUT: Record<string, number> = { active: 0, reservee: 1, expiree: 2, consommee: 3, annulee: 3 };

/**
 * The invitation list after a pull, or null when nothing moved. Matched by code and collaborator;
 * only forward status changes are taken, so an invitation made or validated here is never undone.
 */
export function invitationsApresTirage(locales: readonly Invitation[], tirees: readonly unknown[]): Invitation[] | null {
  let change = false;
  const liste = locales.map((l) => {
    const t = tirees.find((x): x is Invitation => estInvitation(x) && x.code === l.code && x.collaborateur_id === l.collaborateur_id);
    if (!t) return l;
    const avant = RANG_STATUT[l.statut] ?? 0;
    const apres = RANG_STATUT[t.statut];
    if (apres === undefined || avant >= 3 || apres <= avant) return l;
    change = true;
    return { ...l, statut: t.statut };
  });
  return change ? liste : null;
}

// ---------- applying one pulled mutation ----------

/** 'depassee': a deletion met a record written here after it, which stays (the phones must see it again). */
/** 'fusionnee': both sides changed different fields; the merge is a new version the phones must see. */
export type Application = 'applique' | 'deja' | 'conflit' | 'depassee' | 'fusionnee' | 'ignore';

/**
 * Applies one change in the author's name. An upsert is taken only when its version is above the
 * stored one; otherwise both sides changed and the owner decides: the conflict is stored with the
 * record in one transaction, so it outlives the pulled batch, a postponement and a reload.
 */
export async function appliquerMutationTiree(m: MutationTiree, signalerConflit: (c: ConflitTire) => void = () => undefined): Promise<Application> {
  const utilisateur = texteOuVide(m.utilisateur) || 'collab_wifi';
  const table = texteOuVide(m.table);
  if (!tablesModules.includes(table)) return 'ignore';
  if (m.type === 'delete') {
    const id = texteOuVide(m.id);
    if (!id) return 'ignore';
    const le = texteOuVide(m.deleted_at);
    const t = db.module(table);
    const base = typeof m.base_version === 'number' ? m.base_version : undefined;
    return db.transaction('rw', [t, db.journal, db.meta], async () => {
      const stocke = await t.get(id);
      // A deletion that names the version it deleted loses only to a later version, whatever the
      // clocks say; an older device's deletion falls back on times, as packages have it.
      const depassee =
        stocke && (base !== undefined ? Number(stocke.version_enregistrement) > base : Boolean(le) && ecriteApres(stocke, le));
      if (stocke && depassee) {
        const detail =
          base !== undefined
            ? `version ${base} supprimée, version ${String(stocke.version_enregistrement)} ici`
            : `supprimée le ${le}, modifiée ici le ${String(stocke.modifie_le)}`;
        await journaliser(utilisateur, 'SUPPRESSION_DEPASSEE', `${table}:${id}`, detail);
        return 'depassee';
      }
      // The tombstone keeps the deletion's time: a package compares it with writes made elsewhere.
      await supprimerFiches(table, [id], utilisateur, le || undefined);
      return 'applique';
    });
  }
  if (m.type === 'lot') {
    // A settlement's records (the bill and the till's entry) are stored together or not at all.
    const parties = Array.isArray(m.mutations) ? m.mutations.filter((p) => tablesModules.includes(texteOuVide(p.table))) : [];
    if (parties.length === 0) return 'ignore';
    const tables = [...new Set(parties.map((p) => db.module(texteOuVide(p.table))))];
    return db.transaction('rw', [...tables, db.journal, db.meta], async () => {
      const issues: Application[] = [];
      for (const p of parties) issues.push(await appliquerEcriture({ ...p, utilisateur: m.utilisateur }, signalerConflit, true));
      return (['conflit', 'fusionnee', 'applique', 'deja'] as const).find((x) => issues.includes(x)) ?? 'ignore';
    });
  }
  return appliquerEcriture(m, signalerConflit);
}

/** One pulled upsert, in its own transaction or the caller's. */
async function appliquerEcriture(m: MutationTiree, signalerConflit: (c: ConflitTire) => void, reglement = false): Promise<Application> {
  const utilisateur = texteOuVide(m.utilisateur) || 'collab_wifi';
  const table = texteOuVide(m.table);
  const record = objet(m.record) as Valeurs | null;
  const id = texteOuVide(record?.id);
  if (m.type !== 'upsert' || !record || !id || !tablesModules.includes(table)) return 'ignore';
  const t = db.module(table);
  return db.transaction('rw', [t, db.journal, db.meta], async () => {
    const stocke = await t.get(id);
    // Its op id in the stored version's lineage: applied already, whatever the server remembers.
    if (stocke && contientOp(stocke, texteOuVide(record.op_uuid))) return 'deja';
    // While a change of this record waits for the owner's choice, the server's copy has left the
    // principal's: later changes built on it are conflicts too, never applied over the principal's.
    const enAttente = stocke && (await lireConflitsStockes()).some((c) => c.source === 'wifi' && c.table === table && c.id === id);
    if (stocke && (enAttente || !(Number(record.version_enregistrement) > Number(stocke.version_enregistrement)))) {
      // Both written over the version the server held: fields changed on one side only merge alone.
      const base = objet(m.base) as Valeurs | null;
      const commune = base && !enAttente && contientOp(stocke, texteOuVide(base.op_uuid)) ? base : undefined;
      const f = commune ? fusionnerChamps(table, commune, stocke, record, reglement) : null;
      if (f && f.disputes.length === 0) {
        const { op_uuid: _op, ...valeurs } = f.fusion;
        await enregistrerFiche(table, valeurs, utilisateur, false, [record]);
        await journaliser(utilisateur, 'FUSION_AUTOMATIQUE', `${table}:${id}`, `version ${String(record.version_enregistrement)} fusionnée`);
        return 'fusionnee';
      }
      await stockerConflits([{ table, id, local: stocke, distant: record, base: commune, ...(reglement ? { reglement } : {}), source: 'wifi', origine: utilisateur }]);
      signalerConflit({ table, id, local: stocke, distant: record, utilisateur });
      return 'conflit';
    }
    await enregistrerFiche(table, record, utilisateur);
    return 'applique';
  });
}

// ---------- the cycle ----------

export interface OptionsCycle {
  /** The invitation list in memory, used when none is stored yet. */
  invitations: () => Invitation[];
  signalerConflit: (c: ConflitTire) => void;
  surComptes: (comptes: Compte[]) => void;
  surInvitations: (liste: Invitation[]) => void;
  surTirage: (sessions: SessionWifi[] | undefined, revision: number | undefined, tentatives?: TentativeCode[]) => void;
  /** Records changed: recount the home screen. */
  surFichesAppliquees: () => void;
}

export interface CyclePrincipal {
  /** One pull-apply-publish cycle; a call during a cycle runs one more afterwards. */
  executer(): Promise<void>;
  /** Sends a fresh snapshot when something changed since the last one (always when forced). */
  publier(force?: boolean): Promise<void>;
  /** The counter value the server's snapshot reflects (set at start). */
  publie(compteur: number): void;
}

async function lireListe<T>(cle: string): Promise<T[]> {
  const v = await lireMeta(cle);
  return Array.isArray(v) ? (v as T[]) : [];
}

const lireEnAttente = () => lireListe<MutationTiree>(CLE_MUTATIONS_TIREES);

/** "table:id", as the journal names the record a pulled change is about. */
const cibleMutation = (m: MutationTiree) => `${texteOuVide(m.table)}:${texteOuVide(m.id ?? objet(m.record)?.id)}`;

/** A failed change: tried again at the next cycle, or set aside with its reason once tried enough. */
async function noterEchec(m: MutationTiree, raison: string): Promise<'reessayer' | 'refusee'> {
  const op = texteOuVide(m.op_uuid);
  return db.transaction('rw', [db.meta, db.journal], async () => {
    const essais = objet(await lireMeta(CLE_ESSAIS_MUTATIONS)) ?? {};
    const n = (typeof essais[op] === 'number' ? essais[op] : 0) + 1;
    const cible = cibleMutation(m);
    const auteur = texteOuVide(m.utilisateur) || 'collab_wifi';
    if (op && n < ESSAIS_MAX_MUTATION) {
      await ecrireMeta(CLE_ESSAIS_MUTATIONS, { ...essais, [op]: n });
      await journaliser(auteur, 'MUTATION_WIFI_NON_APPLIQUEE', cible, raison.slice(0, 200));
      return 'reessayer';
    }
    const { [op]: _oublie, ...reste } = essais;
    await ecrireMeta(CLE_ESSAIS_MUTATIONS, reste);
    await ecrireMeta(CLE_MUTATIONS_REFUSEES, [...(await lireListe(CLE_MUTATIONS_REFUSEES)), { ...m, raison }]);
    await journaliser(auteur, 'MUTATION_WIFI_REFUSEE', cible, raison.slice(0, 200));
    return 'refusee';
  });
}

export function creerCyclePrincipal(o: OptionsCycle): CyclePrincipal {
  let enCours = false;
  let encore = false;
  let dernierPublie = -1;

  async function publier(force = false) {
    const compteur = compteurChangements();
    if (!force && compteur === dernierPublie) return;
    const changements = prendreChangements();
    // Records only: what changed goes, not the world. Accounts, invitations and settings are
    // rare and small beside the records, and go with the whole snapshot.
    const parChangements = !force && dernierPublie >= 0 && !changements.autres && !changements.meta.has(CLE_INVITATIONS);
    let r = parChangements ? await majChangements(await construireChangements(changements)) : { ok: false, revision: 0 };
    if (!r.ok) r = await majSnapshot(await construireSnapshot(o.invitations()));
    // A refused snapshot (the Android plugin answers ok: false) is sent again at the next cycle.
    if (!r.ok) return rendreChangements(changements);
    dernierPublie = compteur;
    o.surTirage(undefined, r.revision || undefined);
  }

  async function appliquerEnAttente(): Promise<{ appliquees: number; conflits: number }> {
    let appliquees = 0;
    // Changes the server holds that the principal did not take: its copy must be published again.
    let conflits = 0;
    // A change that fails waits for the next cycle; one bad change never holds back the others.
    const aReessayer: MutationTiree[] = [];
    let restantes = await lireEnAttente();
    while (restantes.length > 0) {
      const [m, ...reste] = restantes;
      try {
        const issue = await appliquerMutationTiree(m, o.signalerConflit);
        if (issue === 'applique' || issue === 'fusionnee') appliquees++;
        if (issue === 'conflit' || issue === 'depassee' || issue === 'fusionnee') conflits++;
      } catch (e) {
        const suite = await noterEchec(m, texteErreur(e)).catch(() => 'reessayer' as const);
        if (suite === 'reessayer') aReessayer.push(m);
      }
      await ecrireMeta(CLE_MUTATIONS_TIREES, [...aReessayer, ...reste]);
      restantes = reste;
    }
    // Tries are counted only for changes still waiting: one that went through forgets them.
    const essais = objet(await lireMeta(CLE_ESSAIS_MUTATIONS));
    if (essais && Object.keys(essais).length) {
      const attendues = new Set(aReessayer.map((m) => texteOuVide(m.op_uuid)));
      const gardes = Object.fromEntries(Object.entries(essais).filter(([op]) => attendues.has(op)));
      if (Object.keys(gardes).length !== Object.keys(essais).length) await ecrireMeta(CLE_ESSAIS_MUTATIONS, gardes);
    }
    return { appliquees, conflits };
  }

  /** Merges the stored pulled accounts into the stored ones in one transaction, then forgets them. */
  async function fusionnerComptes() {
    const modifies = await db.transaction('rw', [db.comptes, db.meta], async () => {
      const tires = await lireMeta(CLE_COMPTES_TIRES);
      if (!Array.isArray(tires) || tires.length === 0) return [];
      const locaux = (await db.comptes.toArray()) as unknown as Compte[];
      const modifies = comptesApresTirage(locaux, tires);
      if (modifies.length) await db.comptes.bulkPut(modifies as unknown as (Valeurs & { id: string })[]);
      await db.meta.delete(CLE_COMPTES_TIRES);
      return modifies;
    });
    if (modifies.length) o.surComptes((await db.comptes.toArray()) as unknown as Compte[]);
  }

  /** The same for invitations: a screen write and a pull never undo each other. */
  async function fusionnerInvitations() {
    let change = false;
    const liste = await db.transaction('rw', db.meta, async () => {
      const tirees = await lireMeta(CLE_INVITATIONS_TIREES);
      if (!Array.isArray(tirees)) return null;
      const r = await modifierInvitations((locales) => {
        const apres = invitationsApresTirage(locales, tirees);
        change = apres !== null;
        return apres;
      }, o.invitations());
      await db.meta.delete(CLE_INVITATIONS_TIREES);
      return r;
    });
    if (liste && change) o.surInvitations(liste);
  }

  /**
   * Keeps what the server handed over before anything is applied: a reload or a failure loses none of
   * it. The op ids stored go into the list confirmed at the next pull, in the same transaction, so the
   * server drops a change only once it is kept here; one handed over again meanwhile is not doubled.
   */
  async function garderTirage(tirage: ReponseTirage, confirmes: readonly string[]) {
    if (!tirage.mutations.length && !confirmes.length && !tirage.comptes_maj?.length && !tirage.invitations_maj) return;
    await db.transaction('rw', db.meta, async () => {
      const dejaConfirmes = new Set(confirmes);
      const avant = await lireListe<string>(CLE_MUTATIONS_A_CONFIRMER);
      const aConfirmer = tirage.accuse ? avant.filter((op) => !dejaConfirmes.has(op)) : [];
      const enAttente = await lireEnAttente();
      const connus = new Set([...aConfirmer, ...enAttente.map((m) => texteOuVide(m.op_uuid))]);
      const nouvelles = tirage.mutations.filter((m) => {
        const op = texteOuVide(m.op_uuid);
        if (op && connus.has(op)) return false;
        connus.add(op);
        return true;
      });
      if (tirage.accuse) aConfirmer.push(...tirage.mutations.map((m) => texteOuVide(m.op_uuid)).filter((op) => op && !aConfirmer.includes(op)));
      if (aConfirmer.join('\n') !== avant.join('\n')) await ecrireMeta(CLE_MUTATIONS_A_CONFIRMER, aConfirmer);
      if (nouvelles.length) await ecrireMeta(CLE_MUTATIONS_TIREES, [...enAttente, ...nouvelles]);
      if (tirage.comptes_maj?.length) {
        const avant = await lireMeta(CLE_COMPTES_TIRES);
        await ecrireMeta(CLE_COMPTES_TIRES, [...(Array.isArray(avant) ? avant : []), ...tirage.comptes_maj]);
      }
      if (tirage.invitations_maj) {
        const avant = await lireMeta(CLE_INVITATIONS_TIREES);
        await ecrireMeta(CLE_INVITATIONS_TIREES, [...(Array.isArray(avant) ? avant : []), ...tirage.invitations_maj]);
      }
    });
  }

  async function unCycle() {
    const confirmes = await lireListe<string>(CLE_MUTATIONS_A_CONFIRMER);
    const tirage = await tirerMutations(confirmes);
    await garderTirage(tirage, confirmes);
    const { appliquees, conflits } = await appliquerEnAttente();
    await fusionnerComptes();
    await fusionnerInvitations();
    if (appliquees > 0) o.surFichesAppliquees();
    o.surTirage(tirage.sessions, tirage.revision, tirage.tentatives_code);
    // A refused change is still the server's copy: the phones must see the principal's version again.
    await publier(conflits > 0);
  }

  return {
    async executer() {
      if (enCours) {
        encore = true;
        return;
      }
      enCours = true;
      try {
        do {
          encore = false;
          try {
            await unCycle();
          } catch {
            // The next tick retries with whatever is still pending.
          }
        } while (encore);
      } finally {
        enCours = false;
      }
    },
    publier,
    publie(compteur) {
      dernierPublie = compteur;
    },
  };
}

// ---------- changes set aside ----------

/** A pulled change that kept failing, with why: the owner sees it until they drop it. */
export type MutationRefusee = MutationTiree & { raison: string };

export async function lireMutationsRefusees(): Promise<MutationRefusee[]> {
  return lireListe<MutationRefusee>(CLE_MUTATIONS_REFUSEES);
}

/** The owner drops a change set aside, journaled with what it held. */
export async function ecarterMutationRefusee(op_uuid: string, utilisateur: string): Promise<MutationRefusee[]> {
  return db.transaction('rw', [db.meta, db.journal], async () => {
    const liste = await lireMutationsRefusees();
    const ecartee = liste.find((m) => m.op_uuid === op_uuid);
    if (!ecartee) return liste;
    const reste = liste.filter((m) => m !== ecartee);
    await ecrireMeta(CLE_MUTATIONS_REFUSEES, reste);
    await journaliser(utilisateur || 'proprietaire', 'MUTATION_WIFI_ECARTEE', cibleMutation(ecartee), `de ${texteOuVide(ecartee.utilisateur)} : ${ecartee.raison}`.slice(0, 200));
    return reste;
  });
}

// ---------- the panel's commands ----------

export interface ResultatBascule {
  etat: EtatWifi;
  message: string;
}

export async function basculerPartageWifi(etat: EtatWifi, utilisateur: string, cycle: CyclePrincipal, invitations: Invitation[]): Promise<ResultatBascule | { message: string }> {
  if (!pontWifiPresent()) return { message: MESSAGE_SANS_HOTE };
  try {
    if (etat.actif) {
      // One last pull, so nothing the phones sent is left in the server.
      await cycle.executer();
      await arreterServeur();
      await journaliser(utilisateur || 'proprietaire', 'ARRET_WIFI_LOCAL', 'serveur_lan', 'arrete');
      return { etat: { ...ETAT_WIFI_INITIAL }, message: 'Partage Wi-Fi local arrêté. Aucun appareil secondaire ne peut plus se connecter.' };
    }
    const compteur = compteurChangements();
    const nouvel = await demarrerSurSnapshot(invitations);
    cycle.publie(compteur);
    await journaliser(utilisateur || 'proprietaire', 'DEMARRAGE_WIFI_LOCAL', nouvel.url_base, 'actif');
    return {
      etat: nouvel,
      message: `Partage Wi-Fi local actif sur ${nouvel.url_base}. Vos collaborateurs peuvent scanner le QR Code ou ouvrir le lien d'invitation.`,
    };
  } catch (e) {
    return { message: `Impossible de basculer le serveur Wi-Fi local : ${texteErreur(e)}` };
  }
}

export function libelleAppareil(s: SessionWifi): string {
  return `${texteOuVide(s.identifiant)} (${texteOuVide(s.device_label)})`;
}

export async function revoquerAppareil(s: SessionWifi, utilisateur: string): Promise<string> {
  await revoquerSession(s.token);
  await journaliser(utilisateur || 'proprietaire', 'REVOCATION_APPAREIL_WIFI', libelleAppareil(s), s.token.slice(0, 10));
  return `Appareil « ${libelleAppareil(s)} » déconnecté et révoqué immédiatement.`;
}
