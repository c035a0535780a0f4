// The phone's side of sharing as one object: session, account, the tables received overlaid by the
// offline queue, the exchange every few seconds, the mutation function and the Wi-Fi conflict
// choices. The shell mirrors its state through `surChangement`.
//
// Rules kept here:
// - One exchange at a time: a tick finding one running is skipped; a change or a conflict choice
//   waits for it. A change is queued first, then sent by a replay, so it never overtakes an older
//   queued change and a signed-out or unreachable principal never loses it.
// - The stored queue is the truth: after a replay it is read again and only the settled
//   operations leave it; each operation replays only under the account that made it.
// - An operation that met a conflict stays queued, held with its record's later operations until
//   the conflict is settled; a postponed one waits for "Synchroniser" or a reload.
import type { Valeurs } from '../engine/modele';
import { tablesModules } from '../engine/catalogue';
import { uuid } from '../store/crypto';
import { texteOuVide } from '../texte';
import { calculerEmpreinte, estPinValide } from '../access/comptes';
import { sha256Hex } from '../store/crypto';
import {
  creerApiEquipe,
  MESSAGE_REFUS_ROLE,
  type CorpsConnexion,
  type Fetch,
  type ParametresConnexion,
  type ReponseApi,
  type ResultatEnvoi,
} from './apiEquipe';
import {
  ajouterOperation,
  appliquerChangements,
  copierTables,
  fusionAvecPrincipal,
  lotRefait,
  partieLot,
  remplacerEditions,
  type EcritureLot,
  fichesNonSynchronisees,
  idFiche,
  memeFiche,
  superposerFile,
  upsertsDeLaFiche,
  type NonSynchronisees,
  type OperationFile,
  type Tables,
  type TypeMutation,
} from './fileHorsLigne';
import { objet } from '../json';
import { reserveNavigateur } from './reserveTables';
import { valeursChoisies } from '../replication/fusionChamps';
import { memeContenu } from '../replication/contenu';
import { contientOp } from '../replication/lignee';
import {
  ecrireCopie,
  ecrireDerniereConnexion,
  ecrireFile,
  ecrireJeton,
  ecrireVerrou,
  lireCopie,
  type CopieSession,
  type RepereCopie,
  lireDerniereConnexion,
  lireFile,
  lireJeton,
  lireVerrou,
  oublierCopie,
  oublierJeton,
  oublierVerrou,
  stockagesNavigateur,
  type ComptePublic,
  type StockagesEquipe,
} from './stockageEquipe';

export interface EtatClientEquipe {
  token: string;
  compte: ComptePublic | null;
  /** The organisation profile last announced by the principal, to lay over the defaults. */
  structure: Record<string, unknown> | null;
  /** True while the principal answers. */
  connecte: boolean;
  /** Records per register table as last received, with this account's queued changes replayed over them. */
  tables: Tables;
  /** The whole stored queue as last read (other accounts' operations wait there for their author). */
  file: OperationFile[];
  /** Operations of the current account still queued: the banner's count. */
  enAttente: number;
  /** Records shown but not taken by the principal as shown: marked, and left out of the totals. */
  nonSynchronisees: NonSynchronisees;
  messageRejoindre: string;
  /** The account whose session ended here last: the sign-in form opens with it. */
  dernierIdentifiant: string;
  /** The invitation code that account spent here: offered again, it would only be refused. */
  codeUtilise: string;
  /** The phone is locked: the frame stays underneath, the PIN alone resumes. */
  verrouille: boolean;
  /** Why the lock shows (idle, background, session ended during a Wi-Fi cut). */
  raisonVerrou: string;
  /** While offline: the phone's Wi-Fi is off, or it is on and the principal does not answer. */
  causeHorsLigne: '' | 'wifi' | 'maitre';
  /** Set while the queue could not be written (storage full or refused). */
  alerteStockage: string;
  /** The principal's clock minus this phone's, in ms, from its last answer: records are stamped with the principal's time. */
  decalageHorloge: number;
}

/** Past this, the phone says its clock is off. */
export const ECART_HORLOGE_SIGNALE_MS = 5 * 60_000;
/** Changes of the offset this small are the network's jitter. */
const ECART_HORLOGE_IGNORE_MS = 1000;

/** "L'heure de ce téléphone diffère de celle de l'appareil maître de 2 h 03." when off by more than 5 minutes. */
export function avisHorloge(decalage: number): string {
  if (Math.abs(decalage) <= ECART_HORLOGE_SIGNALE_MS) return '';
  const minutes = Math.round(Math.abs(decalage) / 60_000);
  const ecart = minutes >= 60 ? `${Math.floor(minutes / 60)} h ${String(minutes % 60).padStart(2, '0')}` : `${minutes} min`;
  return `L'heure de ce téléphone diffère de celle de l'appareil maître de ${ecart}.`;
}

export interface OperationMutation {
  type: TypeMutation;
  table: string;
  record?: Valeurs;
  id?: string;
  base_version?: number;
  op_uuid?: string;
}

export interface ResultatMutation {
  ok: boolean;
  message?: string;
  record?: Valeurs;
  horsLigne?: boolean;
  conflit?: boolean;
  /** Kept in the queue behind an unsettled conflict on the same record. */
  enAttente?: boolean;
  /** A batch's records as stored (or as queued). */
  records?: Valeurs[];
}

export interface ConflitWifi {
  table: string;
  id: string;
  /** The newest local version of the record (its last queued edit). */
  local: Valeurs;
  distant: Valeurs;
  /** The version both sides started from: only the fields changed on both sides are asked. */
  base?: Valeurs;
  reglement?: boolean;
  source: 'wifi';
  /** The queued operation the principal refused; it stays queued until the conflict is settled. */
  operation: OperationFile;
}

/** Every member has the browser's default; tests inject their own. */
export interface OptionsClientEquipe {
  fetch?: Fetch;
  stockages?: StockagesEquipe;
  maintenant?: () => number;
  uuid?: () => string;
  surChangement?: (etat: EtatClientEquipe) => void;
  surConflit?: (conflit: ConflitWifi) => void;
  /** Whether the phone has a network at all (`navigator.onLine`). */
  enLigne?: () => boolean;
}

export const MESSAGE_DECONNEXION = "Vous avez été déconnecté de l'équipe.";
export const MESSAGE_HORS_LIGNE = 'Hors ligne : opération mise en brouillon local et sera synchronisée au retour du Wi-Fi.';
export const MESSAGE_CONFLIT = 'Cette fiche a aussi été modifiée ailleurs : choisissez la valeur à garder pour les champs modifiés des deux côtés.';
/** Automatic merges of one record in one pass: past this, a person decides. */
const FUSIONS_MAX_PAR_PASSE = 3;
export const MESSAGE_STOCKAGE =
  "Stockage local indisponible : les modifications hors ligne ne peuvent pas être mises en attente sur cet appareil.";
export const MESSAGE_NON_ENREGISTRE = 'Hors ligne et stockage local indisponible : modification non enregistrée.';
export const MESSAGE_ATTENTE_CONFLIT = 'Modification mise en attente : un conflit de version sur cette fiche reste à arbitrer.';
export const MESSAGE_SESSION_EXPIREE = 'Session expirée : la modification sera envoyée après reconnexion.';
/** The sharing server's answer to a session left idle too long. */
export const MESSAGE_EXPIRATION_INACTIVITE = "Session expirée après 5 minutes d'inactivité.";
const messageCoupure = (consigne: string, n: number) =>
  `Session expirée pendant la coupure du Wi-Fi : ${consigne}${n > 0 ? `, vos ${n} opérations seront envoyées` : ''}.`;
export const messageExpirationCoupure = (n: number) => messageCoupure('reconnectez-vous', n);

/** The phone reaches its network, but nothing answers at the principal's address. */
export const MESSAGE_MAITRE_MUET = "L'appareil maître ne répond pas : le programme est peut-être fermé.";
export const RAISON_VERROU_INACTIVITE = "Téléphone verrouillé après 5 minutes d'inactivité : saisissez votre PIN pour reprendre.";
export const RAISON_VERROU_ARRIERE_PLAN = 'Téléphone verrouillé après 5 minutes en arrière-plan : saisissez votre PIN pour reprendre.';
export const RAISON_VERROU_MANUEL = 'Téléphone verrouillé : saisissez votre PIN pour reprendre.';
export const messageVerrouCoupure = (n: number) => messageCoupure('saisissez votre PIN pour reprendre', n);
export const MESSAGE_PIN_ATTENDU = 'Saisissez votre code PIN à 6 chiffres.';
export const MESSAGE_PIN_INCORRECT = 'Code PIN incorrect.';
export const MESSAGE_TROP_ESSAIS_PIN = "Trop d'essais de PIN : reconnectez-vous avec votre identifiant, votre mot de passe et votre PIN.";
export const MESSAGE_REPRISE_IMPOSSIBLE =
  'Session expirée et page rechargée depuis : reconnectez-vous avec votre identifiant, votre mot de passe et votre PIN.';
/** Wrong PINs a lock takes before it asks for the whole sign-in. */
export const ESSAIS_PIN_MAX = 5;

const REVOCATION_REPLAY = 'Session révoquée ou expirée.';
const REVOCATION_LIVE = 'Session révoquée ou expirée par le Propriétaire.';
const REVOCATION_REFRESH = 'Votre session a été révoquée ou a expiré.';

const tablesVides = (): Tables => Object.fromEntries(tablesModules.map((t) => [t, []]));

function comptePublic(v: unknown): ComptePublic | null {
  const c = objet(v);
  return c && typeof c.identifiant === 'string' && c.identifiant ? (c as ComptePublic) : null;
}

function versionDe(record: Valeurs | undefined): number | undefined {
  const v = record?.version_enregistrement;
  return Number.isInteger(v) && (v as number) >= 0 ? (v as number) : undefined;
}

// ---------- one replay pass ----------

/** What the principal's answer makes of one sent operation. */
type IssueEnvoi =
  /** The session was revoked: the pass stops and the phone signs out. */
  | 'revoquee'
  /** The principal is unreachable, or could not keep it now: the pass stops, the operation and the rest stay queued. */
  | 'horsLigne'
  | 'reessayer'
  /** The record moved on the principal: the operation stays queued, held with its record's later ones. */
  | 'conflit'
  /** Refused for this account's role: it stays queued with its reason, not sent again, until dropped. */
  | 'refusee'
  /** Taken, or refused as malformed: the operation leaves the queue. */
  | 'reglee';

function issueEnvoi(r: ResultatEnvoi, op: OperationFile): IssueEnvoi {
  if (r.revoque) return 'revoquee';
  if (r.horsLigne) return 'horsLigne';
  if (r.reessayer) return 'reessayer';
  if (r.conflit && r.current && (op.record || op.ecritures)) return 'conflit';
  if (r.refuse) return 'refusee';
  return 'reglee';
}

/** What one pass has done so far. */
interface PasseRejeu {
  /** Each sent operation's answer. */
  reponses: Map<string, ResultatEnvoi>;
  /** Settled operations, removed from the stored queue at the end. */
  reglees: Set<string>;
  /** New base versions of later edits of a record this pass saved. */
  bases: Map<string, number>;
  /** Operations not sent: held, postponed, or behind one of those of their record. */
  enAttente: OperationFile[];
  /** Conflicts met, reported once the queue is stored. */
  conflits: { op: OperationFile; distant: Valeurs; table?: string }[];
}

const passeVide = (): PasseRejeu => ({ reponses: new Map(), reglees: new Set(), bases: new Map(), enAttente: [], conflits: [] });

/** The operation as it is sent: on top of the version an earlier operation of this pass produced. */
function avecBase(op: OperationFile, passe: PasseRejeu): OperationFile {
  return passe.bases.has(op.op_uuid) ? { ...op, base_version: passe.bases.get(op.op_uuid) } : op;
}

/** Later edits of a saved record were made on top of it: they now start from the version it got. */
function reporterVersion(suivantes: readonly OperationFile[], op: OperationFile, envoi: OperationFile, r: ResultatEnvoi, passe: PasseRejeu): void {
  // A batch's records each got their version: later edits of each go on from it.
  const ecrites =
    envoi.type === 'lot'
      ? (envoi.ecritures ?? []).map((e, i) => ({ op: { ...op, type: 'upsert' as const, table: e.table, record: e.record, ecritures: undefined }, base: e.base_version, version: versionDe(r.records?.[i]) ?? (e.base_version ?? 0) + 1 }))
      : [{ op, base: envoi.base_version, version: versionDe(r.record) ?? (envoi.base_version ?? 0) + 1 }];
  for (const { op: ecrite, base, version } of ecrites)
    for (const suivante of suivantes)
      if (suivante.type === 'upsert' && memeFiche(suivante, ecrite) && (passe.bases.get(suivante.op_uuid) ?? suivante.base_version) === base)
        passe.bases.set(suivante.op_uuid, version);
}

/** The stored queue after a pass: settled operations gone, the others on their new base versions. */
function fileApresPasse(file: readonly OperationFile[], passe: PasseRejeu): OperationFile[] {
  return file.filter((op) => !passe.reglees.has(op.op_uuid)).map((op) => avecBase(op, passe));
}

export function creerClientEquipe(options: OptionsClientEquipe = {}) {
  const o = {
    ...options,
    fetch: options.fetch ?? ((a: string, i?: RequestInit) => window.fetch(a, i)),
    stockages: options.stockages ?? { ...stockagesNavigateur(), reserve: reserveNavigateur() },
    maintenant: options.maintenant ?? Date.now,
    uuid: options.uuid ?? uuid,
    enLigne: options.enLigne ?? (() => typeof navigator === 'undefined' || navigator.onLine !== false),
  };
  const derniere = lireDerniereConnexion(o.stockages);
  const api = creerApiEquipe({ fetch: o.fetch, stockages: o.stockages });

  let etat: EtatClientEquipe = {
    token: '',
    compte: null,
    structure: null,
    connecte: true,
    tables: tablesVides(),
    file: lireFile(o.stockages),
    enAttente: 0,
    nonSynchronisees: {},
    messageRejoindre: '',
    dernierIdentifiant: derniere?.identifiant ?? '',
    codeUtilise: derniere?.codeUtilise ?? '',
    verrouille: false,
    raisonVerrou: '',
    causeHorsLigne: '',
    alerteStockage: '',
    decalageHorloge: 0,
  };
  /**
   * What signs in again after the server ended an idle session, in memory only (gone with the page):
   * the password's digest and the device label of the last sign-in. The PIN is typed at each unlock.
   */
  let reprise: { identifiant: string; empreinteMdp: string; etiquette: string } | null = null;
  /** The server ended this session: the next unlock or exchange signs in again first. */
  let sessionPerimee = false;
  /** The ended session's token, given back at an offline unlock so bills are still queued. */
  let jetonPerime = '';
  /** The tables exactly as the principal sent them; `etat.tables` adds the queue. */
  let tablesRecues: Tables = tablesVides();
  /** The records the principal's last snapshot names as waiting for the owner's choice. */
  let attentePrincipal: unknown = [];
  /** Revision of the last snapshot; null forces the next refresh to download it. */
  let revisionVue: unknown = null;
  /** The server's run that revision belongs to. */
  let epoqueVue = '';
  /** Where the copy was read, when the phone holds one: the next read asks only what changed since. */
  const repere = (): RepereCopie | undefined =>
    typeof revisionVue === 'number' && epoqueVue !== '' ? { revision: revisionVue, epoque: epoqueVue } : undefined;
  /** Operations that met a conflict still open in the dialog. */
  const tenues = new Set<string>();
  /** Operations whose conflict was postponed: skipped by the periodic exchange. */
  const reportees = new Set<string>();

  const auteur = () => etat.compte?.identifiant ?? '';
  const fileDuCompte = (file: readonly OperationFile[], moi = auteur()) => file.filter((op) => op.auteur === moi);
  const heureMaitre = () => o.maintenant() + etat.decalageHorloge;
  const iso = () => new Date(heureMaitre()).toISOString();
  /** The principal's time, read at the middle of the request that carried it. */
  function noterHeure(heure: unknown, avant: number) {
    if (typeof heure !== 'number' || !Number.isFinite(heure)) return;
    const decalage = Math.round(heure - (avant + o.maintenant()) / 2);
    // The Wi-Fi's delay moves it a little at every answer: only a real change is published.
    if (Math.abs(decalage - etat.decalageHorloge) > ECART_HORLOGE_IGNORE_MS) publier({ decalageHorloge: decalage });
  }

  function publier(partiel: Partial<EtatClientEquipe>) {
    const suivant = { ...etat, ...partiel };
    const miennes = fileDuCompte(suivant.file, suivant.compte?.identifiant ?? '');
    const avecCompte = !!suivant.compte;
    etat = {
      ...suivant,
      enAttente: miennes.length,
      causeHorsLigne: suivant.connecte ? '' : o.enLigne() ? 'maitre' : 'wifi',
      tables: avecCompte ? superposerFile(tablesRecues, miennes) : tablesVides(),
      nonSynchronisees: avecCompte ? fichesNonSynchronisees(miennes, attentePrincipal) : {},
    };
    o.surChangement?.(etat);
  }

  /** Reads the stored queue, changes it, writes it back; the state shows what is really stored. */
  function modifierFile(changer: (file: OperationFile[]) => OperationFile[]): boolean {
    const ecrit = ecrireFile(o.stockages, changer(lireFile(o.stockages)));
    publier({ file: lireFile(o.stockages), alerteStockage: ecrit ? '' : MESSAGE_STOCKAGE });
    return ecrit;
  }

  /** Copies kept in turn: a slow write to the reserve never lands over a newer copy. */
  let copiesGardees = 0;
  let reserveEnCours: Promise<unknown> = Promise.resolve();

  function garderCopie() {
    if (!etat.compte) return;
    const copie = { compte: etat.compte, structure: etat.structure, tables: tablesRecues, conflits: attentePrincipal, repere: repere() };
    const numero = ++copiesGardees;
    if (ecrireCopie(o.stockages, copie)) return;
    // Too large for the session's storage: the tables go to the reserve, then the copy names it.
    const reserve = o.stockages.reserve;
    const ou = copie.repere;
    if (!reserve || !ou) return;
    const tables = tablesRecues;
    reserveEnCours = reserveEnCours.then(async () => {
      if (numero !== copiesGardees || !(await reserve.ecrire(ou, tables)) || numero !== copiesGardees) return;
      ecrireCopie(o.stockages, { ...copie, tables: {}, enReserve: true });
    });
  }

  /** The copy kept before a reload, its tables read back from the reserve when they went there. */
  async function copieGardee(): Promise<CopieSession | null> {
    const copie = lireCopie(o.stockages);
    if (!copie?.enReserve || !copie.repere) return copie;
    const r = await o.stockages.reserve?.lire();
    const meme = r && r.repere.revision === copie.repere.revision && r.repere.epoque === copie.repere.epoque;
    return meme ? { ...copie, tables: r.tables } : { ...copie, repere: undefined };
  }

  function oublierCopies() {
    ++copiesGardees;
    oublierCopie(o.stockages);
    void o.stockages.reserve?.oublier();
  }

  /**
   * Ends the local session; the queue stays for the author's next sign-in. An idle expiry locks
   * instead when the phone can check the PIN; met while the principal was out of reach, it is the
   * Wi-Fi cut's doing, not the waiter's: say so.
   */
  function fermerLocalement(message: string) {
    const moi = auteur();
    // The server ended an idle session: a phone that can check the PIN locks instead.
    if (message === MESSAGE_EXPIRATION_INACTIVITE && moi && lireVerrou(o.stockages)?.identifiant === moi) {
      const raison = etat.connecte ? RAISON_VERROU_INACTIVITE : messageVerrouCoupure(fileDuCompte(lireFile(o.stockages), moi).length);
      sessionPerimee = true;
      jetonPerime = etat.token || jetonPerime;
      verrouiller(raison);
      // No token while locked: nothing is sent, and a change under way says it waits for the sign-in.
      return publier({ token: '' });
    }
    reprise = null;
    sessionPerimee = false;
    jetonPerime = '';
    oublierVerrou(o.stockages);
    if (message === MESSAGE_EXPIRATION_INACTIVITE && !etat.connecte) message = messageExpirationCoupure(fileDuCompte(lireFile(o.stockages), moi).length);
    if (moi) etat = { ...etat, dernierIdentifiant: moi };
    oublierJeton(o.stockages);
    oublierCopies();
    tablesRecues = tablesVides();
    attentePrincipal = [];
    revisionVue = null;
    tenues.clear();
    reportees.clear();
    publier({ token: '', compte: null, structure: null, connecte: true, messageRejoindre: message, verrouille: false, raisonVerrou: '' });
  }

  // ---------- one exchange at a time ----------

  let chaine: Promise<unknown> = Promise.resolve();
  let occupations = 0;
  function exclusif<T>(tache: () => Promise<T>): Promise<T> {
    occupations++;
    const p = chaine.then(tache);
    chaine = p.catch(() => undefined);
    return p.finally(() => occupations--);
  }

  // ---------- refresh ----------

  function recevoirSnapshot(r: ReponseApi) {
    revisionVue = typeof r.revision === 'number' ? r.revision : null;
    epoqueVue = typeof r.epoque === 'string' ? r.epoque : '';
    if (r.complet === false) {
      // Only what changed since the copy's revision: laid over the copy.
      tablesRecues = appliquerChangements(tablesRecues, r.fiches, r.supprimees);
      if (Array.isArray(r.conflits)) attentePrincipal = r.conflits;
    } else if (r.tables !== undefined) {
      tablesRecues = copierTables(r.tables);
      attentePrincipal = Array.isArray(r.conflits) ? r.conflits : [];
    }
    publier({ connecte: true, compte: comptePublic(r.compte) ?? etat.compte, structure: objet(r.structure) ?? etat.structure });
    garderCopie();
  }

  /** Downloads the snapshot only when the revision moved, or when `forcer` (first time, after a change). */
  async function rafraichir(forcer: boolean): Promise<void> {
    const jeton = etat.token;
    if (!jeton) return;
    if (!forcer && revisionVue !== null) {
      // The poll carries the token: it keeps the session alive and reports its end.
      const avant = o.maintenant();
      const info = await api.lireInfo(jeton);
      if (etat.token !== jeton) return;
      noterHeure(info?.corps?.heure_ms, avant);
      if (info?.statut === 401 || info?.statut === 403) return fermerLocalement(texteOuVide(info.corps?.erreur) || REVOCATION_REFRESH);
      if (!info?.succes || !info.corps) return publier({ connecte: false });
      if (info.corps.revision === revisionVue) {
        if (!etat.connecte) publier({ connecte: true });
        return;
      }
    }
    const avantSnapshot = o.maintenant();
    const r = await api.lireSnapshotEquipe(jeton, repere());
    if (etat.token !== jeton) return;
    if (r.revoque) return fermerLocalement(r.erreur || REVOCATION_REFRESH);
    if (!r.ok) return publier({ connecte: false });
    noterHeure((r as ReponseApi).heure_ms, avantSnapshot);
    recevoirSnapshot(r as ReponseApi);
  }

  // ---------- replay ----------

  function signalerConflit(op: OperationFile, distant: Valeurs, table?: string) {
    const partie = op.type === 'lot' ? partieLot(op, distant, table) : undefined;
    const editions = upsertsDeLaFiche(etat.file, op);
    const local = partie?.record ?? editions.at(-1)?.record ?? op.record ?? {};
    const c: ConflitWifi = { table: partie?.table ?? op.table, id: partie ? texteOuVide(partie.record.id) : idFiche(op), local, distant, source: 'wifi', operation: op };
    const base = partie ? partie.base : editions[0]?.base;
    if (base && contientOp(distant, texteOuVide(base.op_uuid))) c.base = base;
    if (partie) c.reglement = true;
    o.surConflit?.(c);
  }

  /** `op` again with `valeurs` over the principal's `distant` version: a batch keeps its other records. */
  function refaire(op: OperationFile, valeurs: Valeurs, distant: Valeurs, table?: string): OperationFile {
    const partie = op.type === 'lot' ? partieLot(op, distant, table) : undefined;
    return partie ? lotRefait(op, partie, valeurs, distant, o.uuid(), iso()) : editionSur(op.table, valeurs, distant);
  }

  /** An edit of `table` based on the principal's `distant` version, queued by this account. */
  function editionSur(table: string, valeurs: Valeurs, distant: Valeurs): OperationFile {
    const op_uuid = o.uuid();
    const op: OperationFile = { op_uuid, type: 'upsert', table, record: { ...valeurs, op_uuid }, cree_le: iso(), auteur: auteur(), base: distant };
    const base = versionDe(distant);
    if (base !== undefined) op.base_version = base;
    return op;
  }

  /**
   * Sends this account's queued operations in order; returns each sent operation's answer. Each
   * operation of the pass ends in one state (see `IssueEnvoi`): waiting (held, postponed, or behind
   * one of those of its record), settled, or held in conflict. The pass stops at the first network
   * failure or revocation, and gives up without touching the queue if the session changed meanwhile.
   */
  async function rejouer(messageRevocation: string, inclureReportees = false): Promise<Map<string, ResultatEnvoi>> {
    const passe = passeVide();
    const jeton = etat.token;
    const moi = auteur();
    if (!jeton || !moi) return passe.reponses;
    const file = lireFile(o.stockages).filter((op) => op.auteur === moi);
    const enAttente = (op: OperationFile) =>
      op.refus !== undefined ||
      tenues.has(op.op_uuid) ||
      (reportees.has(op.op_uuid) && !inclureReportees) ||
      passe.enAttente.some((b) => memeFiche(b, op));
    // Settled operations leave the stored queue, and the later edits keep their new base versions.
    const enregistrer = () => {
      if (passe.reglees.size || passe.bases.size) modifierFile((f) => fileApresPasse(f, passe));
    };

    let arret: 'horsLigne' | undefined;
    /** Edits folded into a merge, and the merge that answers for them. */
    const repliees = new Map<string, string>();
    let fusions = 0;
    for (let i = 0; i < file.length; i++) {
      const op = file[i];
      if (repliees.has(op.op_uuid)) continue;
      if (enAttente(op)) {
        passe.enAttente.push(op);
        continue;
      }
      reportees.delete(op.op_uuid);
      const envoi = avecBase(op, passe);
      const r = await api.envoyerMutation(jeton, envoi, false);
      if (etat.token !== jeton) return passe.reponses;
      passe.reponses.set(op.op_uuid, r);
      const issue = issueEnvoi(r, op);
      if (issue === 'revoquee') {
        enregistrer();
        fermerLocalement(r.erreur || messageRevocation);
        return passe.reponses;
      }
      if (issue === 'horsLigne') {
        arret = 'horsLigne';
        break;
      }
      if (issue === 'reessayer') break;
      if (issue === 'refusee') {
        const refus = r.erreur || MESSAGE_REFUS_ROLE;
        modifierFile((f) => f.map((x) => (x.op_uuid === op.op_uuid ? { ...x, refus } : x)));
        passe.enAttente.push(op);
        continue;
      }
      if (issue === 'conflit') {
        // Fields changed on one side only merge without asking; the merge goes out in this pass.
        const f = fusions < FUSIONS_MAX_PAR_PASSE ? fusionAvecPrincipal(lireFile(o.stockages), op, r.current!) : null;
        if (f && f.fusion.disputes.length === 0) {
          fusions++;
          const fusionnee = refaire(op, f.fusion.fusion, r.current!, r.table);
          for (const x of op.type === 'lot' ? [op] : upsertsDeLaFiche(file, op)) repliees.set(x.op_uuid, fusionnee.op_uuid);
          modifierFile((fl) => remplacerEditions(fl, op, fusionnee));
          file.splice(i + 1, 0, fusionnee);
          continue;
        }
        tenues.add(op.op_uuid);
        passe.enAttente.push(op);
        passe.conflits.push({ op, distant: r.current!, table: r.table });
        continue;
      }
      passe.reglees.add(op.op_uuid);
      if (r.ok && op.type !== 'delete') reporterVersion(file.slice(i + 1), op, envoi, r, passe);
    }
    // A folded edit answers as the merge that carried it.
    for (const [x, par] of repliees) {
      const r = passe.reponses.get(par);
      if (r) passe.reponses.set(x, r);
      else passe.reponses.delete(x);
    }
    enregistrer();
    if (arret === 'horsLigne') publier({ connecte: false });
    for (const c of passe.conflits) signalerConflit(c.op, c.distant, c.table);
    if (arret !== 'horsLigne') await rafraichir(passe.reglees.size > 0);
    return passe.reponses;
  }

  async function echange(inclureReportees: boolean) {
    if (!etat.token || !etat.compte) return;
    if (sessionPerimee && !(await reconnecter())) return;
    if (fileDuCompte(lireFile(o.stockages)).length) await rejouer(REVOCATION_REPLAY, inclureReportees);
    else await rafraichir(false);
  }

  // ---------- changes ----------

  function resultatDe(r: ResultatEnvoi | undefined, op: OperationFile, jeton: string): ResultatMutation {
    const enFile = { record: op.record, records: op.ecritures?.map((e) => e.record) };
    if (etat.token !== jeton) {
      // The session ended but the change is still queued: it goes out after the next sign-in.
      if (lireFile(o.stockages).some((x) => x.op_uuid === op.op_uuid)) return { ok: true, enAttente: true, ...enFile, message: MESSAGE_SESSION_EXPIREE };
      return { ok: false, message: r?.erreur || etat.messageRejoindre || REVOCATION_LIVE };
    }
    if (!r) {
      if (!etat.connecte) return { ok: true, horsLigne: true, ...enFile, message: MESSAGE_HORS_LIGNE };
      return { ok: true, enAttente: true, ...enFile, message: MESSAGE_ATTENTE_CONFLIT };
    }
    if (r.horsLigne) return { ok: true, horsLigne: true, ...enFile, message: MESSAGE_HORS_LIGNE };
    if (r.reessayer) return { ok: true, enAttente: true, ...enFile, message: r.erreur };
    if (r.conflit && r.current && (op.record || op.ecritures)) return { ok: false, conflit: true, message: MESSAGE_CONFLIT };
    if (r.ok) return { ok: true, record: r.record ?? op.record, records: r.records ?? enFile.records };
    return { ok: false, message: r.erreur || "Action refusée par l'appareil maître." };
  }

  /** The queue refused the operation: send it once without it, as nothing could keep it. */
  async function envoyerSansFile(op: OperationFile, jeton: string): Promise<ResultatMutation> {
    const r = await api.envoyerMutation(jeton, op, false);
    if (etat.token !== jeton) return resultatDe(r, op, jeton);
    if (r.revoque) fermerLocalement(r.erreur || REVOCATION_LIVE);
    else if (r.reessayer) return { ok: false, message: r.erreur };
    else if (r.horsLigne) {
      publier({ connecte: false });
      return { ok: false, message: MESSAGE_NON_ENREGISTRE };
    } else if (r.conflit && r.current && (op.record || op.ecritures)) signalerConflit(op, r.current, r.table);
    else if (r.ok) await rafraichir(true);
    return resultatDe(r, op, jeton);
  }

  /** Queues `op` (after `changer` on the queue), then replays; the answer is that of `op`. */
  async function envoyerParFile(op: OperationFile, changer: (f: OperationFile[]) => OperationFile[]): Promise<ResultatMutation> {
    const jeton = etat.token;
    if (!modifierFile(changer)) return exclusif(() => envoyerSansFile(op, jeton));
    const enFile = etat.file.find((x) => x.op_uuid === op.op_uuid) ?? op;
    return exclusif(async () => {
      if (etat.token !== jeton) return resultatDe(undefined, enFile, jeton);
      const reponses = await rejouer(REVOCATION_LIVE);
      // Refused while the waiter looks: she reads why now, so it does not wait in the queue.
      if (reponses.get(op.op_uuid)?.refuse) abandonnerOperation(op.op_uuid);
      return resultatDe(reponses.get(op.op_uuid), enFile, jeton);
    });
  }

  function appliquerMutation(m: OperationMutation): Promise<ResultatMutation> {
    if (!etat.token || !etat.compte) return Promise.resolve({ ok: false, message: 'Session Wi-Fi non active.' });
    const recordUuid = typeof m.record?.op_uuid === 'string' && m.record.op_uuid ? m.record.op_uuid : '';
    const op: OperationFile = { op_uuid: m.op_uuid || recordUuid || o.uuid(), type: m.type, table: m.table, cree_le: iso(), auteur: auteur() };
    if (m.record) op.record = m.record;
    if (m.id !== undefined) op.id = m.id;
    if (m.base_version !== undefined) op.base_version = m.base_version;
    // The version the edit started from, kept to merge field by field if the principal moved meanwhile.
    const base = m.type === 'upsert' && m.base_version ? tablesRecues[m.table]?.find((f) => f.id === m.record?.id) : undefined;
    if (base && versionDe(base) === m.base_version) op.base = base;
    return envoyerParFile(op, (f) => ajouterOperation(f, op));
  }

  /**
   * Several records written together or not at all (a settlement: the bill and the till's entry),
   * queued as one operation, offline too.
   */
  function appliquerEnsemble(ecritures: readonly { table: string; record: Valeurs; base_version?: number }[]): Promise<ResultatMutation> {
    if (!etat.token || !etat.compte) return Promise.resolve({ ok: false, message: 'Session Wi-Fi non active.' });
    if (ecritures.length === 0) return Promise.resolve({ ok: false, message: 'Rien à enregistrer.' });
    const op_uuid = o.uuid();
    const parties = ecritures.map((e, i): EcritureLot => {
      const p: EcritureLot = { table: e.table, record: { ...e.record, op_uuid: `${op_uuid}.${i}` } };
      if (e.base_version !== undefined) p.base_version = e.base_version;
      const base = e.base_version ? tablesRecues[e.table]?.find((f) => f.id === e.record.id) : undefined;
      if (base && versionDe(base) === e.base_version) p.base = base;
      return p;
    });
    const op: OperationFile = { op_uuid, type: 'lot', table: parties[0].table, ecritures: parties, cree_le: iso(), auteur: auteur() };
    return envoyerParFile(op, (f) => [...f, op]);
  }

  // ---------- conflict choices ----------

  function lacherFiche(op: OperationFile) {
    for (const x of upsertsDeLaFiche(lireFile(o.stockages), op)) {
      tenues.delete(x.op_uuid);
      reportees.delete(x.op_uuid);
    }
    tenues.delete(op.op_uuid);
    reportees.delete(op.op_uuid);
  }

  const sansUpsertsDe = (op: OperationFile) => (f: OperationFile[]) =>
    f.filter((x) => !(x.type === 'upsert' && x.auteur === op.auteur && memeFiche(x, op)));

  /**
   * Sends the local version again over the principal's: a new operation based on the principal's
   * version, not forced, so a third change made meanwhile raises a new conflict instead of being lost.
   */
  function garderVersionLocale(c: ConflitWifi): Promise<ResultatMutation> {
    if (!etat.token || !etat.compte) return Promise.resolve({ ok: false, message: 'Session Wi-Fi non active.' });
    const op = refaire(c.operation, valeursChoisies(c, 'local'), c.distant, c.table);
    lacherFiche(c.operation);
    if (op.type === 'lot') return envoyerParFile(op, (f) => remplacerEditions(f, c.operation, op));
    return envoyerParFile(op, (f) => [...sansUpsertsDe(op)(f), op]);
  }

  /** The principal's values where both sides changed; this phone's other changes still go out. */
  function prendreVersionDistante(c: ConflitWifi): Promise<unknown> {
    const valeurs = valeursChoisies(c, 'distant');
    if (etat.token && etat.compte && !memeContenu(valeurs, c.distant)) return garderVersionLocale({ ...c, base: undefined, local: valeurs });
    return exclusif(async () => {
      lacherFiche(c.operation);
      // A batch goes whole: the till's entry of a payment not kept must not stay.
      modifierFile(c.operation.type === 'lot' ? (f) => f.filter((x) => x.op_uuid !== c.operation.op_uuid) : sansUpsertsDe(c.operation));
      await rafraichir(true);
    });
  }

  /** "Reporter", a back step: the operation stays queued and waits for "Synchroniser" or a reload. */
  function reporterConflit(c: ConflitWifi) {
    tenues.delete(c.operation.op_uuid);
    reportees.add(c.operation.op_uuid);
    if (!lireFile(o.stockages).some((x) => x.op_uuid === c.operation.op_uuid)) modifierFile((f) => ajouterOperation(f, c.operation));
  }

  /** Drops every queued operation of one account, at the user's explicit request (a revoked account's work). */
  /** The waiter drops one operation (a refused one, say). */
  function abandonnerOperation(op_uuid: string): void {
    modifierFile((f) => f.filter((op) => op.op_uuid !== op_uuid));
  }

  function abandonnerOperations(identifiant: string): number {
    const n = lireFile(o.stockages).filter((op) => op.auteur === identifiant).length;
    if (n) modifierFile((f) => f.filter((op) => op.auteur !== identifiant));
    return n;
  }

  // ---------- session ----------

  /** Boot with a saved token. A principal out of reach keeps the session on the last copy; a lock stays on. */
  async function reprendreSession(): Promise<void> {
    const jeton = lireJeton(o.stockages);
    // A start without a session: tables left in the reserve by a closed tab go.
    if (!jeton) return void o.stockages.reserve?.oublier();
    const verrou = lireVerrou(o.stockages);
    // The copy kept before the reload: only what changed since is read.
    const gardee = await copieGardee();
    if (gardee?.repere) {
      tablesRecues = copierTables(gardee.tables);
      attentePrincipal = gardee.conflits ?? [];
    }
    const r = await api.lireSnapshotEquipe(jeton, gardee?.repere);
    const compte = comptePublic(r.compte);
    if (r.ok && compte) {
      etat = { ...etat, token: jeton, compte, messageRejoindre: '', verrouille: !!verrou?.verrouille, raisonVerrou: verrou?.verrouille ? RAISON_VERROU_MANUEL : '' };
      return recevoirSnapshot(r as ReponseApi);
    }
    if (r.revoque) return fermerLocalement(r.erreur ?? '');
    const copie = gardee;
    if (!copie) return publier({ messageRejoindre: r.erreur ?? '' });
    tablesRecues = copierTables(copie.tables);
    attentePrincipal = copie.conflits ?? [];
    revisionVue = null;
    publier({
      token: jeton,
      compte: copie.compte,
      structure: copie.structure,
      connecte: false,
      messageRejoindre: '',
      verrouille: !!verrou?.verrouille,
      raisonVerrou: verrou?.verrouille ? RAISON_VERROU_MANUEL : '',
    });
  }

  /**
   * Signs in from the join page. On success the PIN's check value is kept beside the token and the
   * password's digest in memory, so a lock or an ended idle session resumes with the PIN alone.
   */
  async function connecterCollaborateur(p: ParametresConnexion): Promise<ReponseApi> {
    const corps = await api.preparerConnexion(p);
    const r = await api.connecter(corps);
    if (r.ok !== true) return r;
    const nouveau = corps.nouveau_sel_hex !== '';
    const empreintePin = nouveau ? corps.nouveau_pin_hash_hex : corps.pin_hash_hex;
    reprise = { identifiant: corps.identifiant, empreinteMdp: nouveau ? corps.nouveau_mdp_hash_hex : corps.mot_de_passe_hash_hex, etiquette: corps.device_label };
    const sel = nouveau ? corps.nouveau_sel_hex : p.sel;
    ecrireVerrou(o.stockages, { identifiant: corps.identifiant, sel, verification: await sha256Hex(empreintePin), verrouille: false, essais: 0 });
    return r;
  }

  /** Join completion: the sign-in answer's token and account, then a first refresh. */
  async function ouvrirSession(reponse: ReponseApi, codeUtilise = ''): Promise<boolean> {
    const compte = comptePublic(reponse.compte);
    const jeton = typeof reponse.token === 'string' ? reponse.token : '';
    if (!jeton || !compte) return false;
    ecrireJeton(o.stockages, jeton);
    ecrireDerniereConnexion(o.stockages, { identifiant: compte.identifiant, codeUtilise });
    // A PIN check left by another account must not unlock this one.
    if (lireVerrou(o.stockages)?.identifiant !== compte.identifiant) oublierVerrou(o.stockages);
    if (reprise?.identifiant !== compte.identifiant) reprise = null;
    sessionPerimee = false;
    jetonPerime = '';
    tablesRecues = tablesVides();
    attentePrincipal = [];
    revisionVue = null;
    tenues.clear();
    reportees.clear();
    publier({
      token: jeton,
      compte,
      structure: objet(reponse.structure),
      connecte: true,
      messageRejoindre: '',
      file: lireFile(o.stockages),
      dernierIdentifiant: compte.identifiant,
      codeUtilise,
      verrouille: false,
      raisonVerrou: '',
    });
    garderCopie();
    await exclusif(() => rafraichir(true));
    return true;
  }

  /**
   * Locks the phone (idle, background, or the waiter's own choice); false when it cannot check a
   * PIN (no check value for this account), in which case the caller signs out instead.
   */
  function verrouiller(raison = RAISON_VERROU_MANUEL): boolean {
    const v = lireVerrou(o.stockages);
    if (!etat.compte || v?.identifiant !== etat.compte.identifiant) return false;
    if (!v.verrouille) ecrireVerrou(o.stockages, { ...v, verrouille: true });
    publier({ verrouille: true, raisonVerrou: raison });
    return true;
  }

  /** A new session for the account the PIN just unlocked; false while the principal is out of reach. */
  async function reconnecter(): Promise<boolean> {
    const v = lireVerrou(o.stockages);
    if (!reprise || !v || !etat.compte || reprise.identifiant !== etat.compte.identifiant || !pinReprise) {
      fermerLocalement(MESSAGE_REPRISE_IMPOSSIBLE);
      return false;
    }
    const corps: CorpsConnexion = {
      identifiant: reprise.identifiant,
      pin_hash_hex: pinReprise,
      mot_de_passe_hash_hex: reprise.empreinteMdp,
      code_invite: '',
      nouveau_sel_hex: '',
      nouveau_pin_hash_hex: '',
      nouveau_mdp_hash_hex: '',
      device_label: reprise.etiquette,
    };
    let r: ReponseApi;
    try {
      r = await api.connecter(corps);
    } catch {
      publier({ connecte: false });
      return false;
    }
    const jeton = typeof r.token === 'string' ? r.token : '';
    if (r.ok !== true || !jeton) {
      fermerLocalement(texteOuVide(r.erreur) || "Connexion refusée par l'appareil maître.");
      return false;
    }
    sessionPerimee = false;
    jetonPerime = '';
    pinReprise = '';
    publier({ token: jeton, connecte: true, compte: comptePublic(r.compte) ?? etat.compte });
    return true;
  }
  /** The digest of the PIN typed at the last unlock, while an ended session waits to be opened again. */
  let pinReprise = '';

  /**
   * The PIN alone lifts the lock, checked on the phone, so it works with the principal out of reach.
   * If the server ended the session meanwhile, it signs in again with it. Answers the error, or ''.
   */
  async function deverrouiller(pin: string): Promise<string> {
    const v = lireVerrou(o.stockages);
    if (!etat.verrouille) return '';
    if (!estPinValide(pin)) return MESSAGE_PIN_ATTENDU;
    if (!v || v.identifiant !== etat.compte?.identifiant) {
      fermerLocalement(MESSAGE_REPRISE_IMPOSSIBLE);
      return MESSAGE_REPRISE_IMPOSSIBLE;
    }
    const empreinte = await calculerEmpreinte(pin, v.sel);
    if (!etat.verrouille) return '';
    if ((await sha256Hex(empreinte)) !== v.verification) {
      const essais = (lireVerrou(o.stockages)?.essais ?? v.essais) + 1;
      if (essais < ESSAIS_PIN_MAX && ecrireVerrou(o.stockages, { ...v, essais })) return MESSAGE_PIN_INCORRECT;
      await deconnecter(MESSAGE_TROP_ESSAIS_PIN);
      return MESSAGE_TROP_ESSAIS_PIN;
    }
    ecrireVerrou(o.stockages, { ...v, verrouille: false, essais: 0 });
    if (!sessionPerimee) {
      publier({ verrouille: false, raisonVerrou: '' });
      return '';
    }
    // After a reload the password's digest is gone: only a full sign-in opens a new session.
    if (!reprise) {
      fermerLocalement(MESSAGE_REPRISE_IMPOSSIBLE);
      return MESSAGE_REPRISE_IMPOSSIBLE;
    }
    pinReprise = empreinte;
    // Out of reach, the old token comes back so bills are queued; the next exchange signs in first.
    publier({ verrouille: false, raisonVerrou: '', token: jetonPerime });
    await exclusif(async () => {
      if (sessionPerimee && (await reconnecter())) await rejouer(REVOCATION_REPLAY);
    });
    return etat.compte ? '' : etat.messageRejoindre;
  }

  /** Sign-out by the user; the queue is kept. */
  async function deconnecter(message = MESSAGE_DECONNEXION): Promise<void> {
    const jeton = etat.token || jetonPerime;
    fermerLocalement(message);
    if (jeton) await api.fermerSessionEquipe(jeton);
  }

  return {
    etat: () => etat,
    /** Now on the principal's clock, as records are stamped. */
    heureMaitre,
    rejoindreParCode: api.rejoindreParCode,
    demanderSel: api.demanderSel,
    connecterCollaborateur,
    reprendreSession,
    ouvrirSession,
    verrouiller,
    deverrouiller,
    deconnecter,
    appliquerMutation,
    appliquerEnsemble,
    rafraichirDepuisPrincipal: (forcer = false) => exclusif(() => rafraichir(forcer)),
    rejouerFileHorsLigne: () => exclusif(() => rejouer(REVOCATION_REPLAY).then(() => undefined)),
    /** The 4-second tick: skipped while an exchange or a change is under way. */
    echangePeriodique: (): Promise<void> => (occupations > 0 ? Promise.resolve() : exclusif(() => echange(false))),
    /** The banner's "Synchroniser": waits for a running exchange, and retries postponed conflicts too. */
    synchroniser: () => exclusif(() => echange(true)),
    garderVersionLocale,
    prendreVersionDistante,
    reporterConflit,
    abandonnerOperations,
    abandonnerOperation,
  };
}

export type ClientEquipe = ReturnType<typeof creerClientEquipe>;
