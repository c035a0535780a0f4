// Append-only audit journal, each entry chained to the previous one by SHA-256.
import { sha256 } from '@noble/hashes/sha2.js';
import { cmp } from 'dexie';
import { db, parTranches, type EntreeJournal } from './base';
import { sha256HexSync, uuid } from './crypto';

export const HASH_INITIAL = '0'.repeat(64);

type ContenuEntree = Omit<EntreeJournal, 'id' | 'hash_courant'>;

function texteEntree(e: ContenuEntree): string {
  return `${e.hash_precedent}|${e.horodatage}|${e.utilisateur}|${e.action}|${e.cible}|${e.details}`;
}

export function empreinteEntree(e: ContenuEntree): string {
  return sha256HexSync(texteEntree(e));
}

/**
 * The instant of a new entry, strictly after the previous one: the chain is read in `horodatage`
 * order, so two appends in the same millisecond, or a system clock set back, would otherwise put
 * entries out of chain order and make an untouched journal look tampered with. A previous instant
 * that cannot be read (edited by hand) must not stop every later append: the current time is taken
 * and verification reports the broken place.
 */
function horodatageSuivant(precedent: unknown): string {
  const maintenant = Date.now();
  const suivant = new Date(Math.max(maintenant, Date.parse(String(precedent)) + 1));
  return (Number.isNaN(suivant.getTime()) ? new Date(maintenant) : suivant).toISOString();
}

/** What a caller says of one entry; the instant and the chain are added here. */
export type ActionJournal = Pick<EntreeJournal, 'action' | 'cible' | 'details'>;

/** The journal's newest entry, which the next one is chained to. */
export const derniereEntree = (): Promise<EntreeJournal | undefined> => db.journal.orderBy('horodatage').last();

/** Entries for `actions`, in order, chained after `dernier` (the journal's newest entry); not stored. */
export function chainer(dernier: EntreeJournal | undefined, utilisateur: string, actions: readonly ActionJournal[]): EntreeJournal[] {
  return actions.map(({ action, cible, details }) => {
    const base = {
      horodatage: dernier ? horodatageSuivant(dernier.horodatage) : new Date().toISOString(),
      utilisateur,
      action,
      cible,
      details,
      hash_precedent: dernier?.hash_courant ?? HASH_INITIAL,
    };
    return (dernier = { id: uuid(), ...base, hash_courant: empreinteEntree(base) });
  });
}

/**
 * Appends entries in order, chained to the last one, in one step. Joins the caller's transaction
 * when it covers `journal`, so reading the last entry and inserting the new ones stay atomic.
 */
export function journaliserTout(utilisateur: string, actions: readonly ActionJournal[]): Promise<EntreeJournal[]> {
  return db.transaction('rw', db.journal, async () => {
    const entrees = chainer(await derniereEntree(), utilisateur, actions);
    await parTranches(entrees, (tranche) => db.journal.bulkAdd(tranche));
    return entrees;
  });
}

/** Appends one entry. */
export async function journaliser(utilisateur: string, action: string, cible: string, details: string): Promise<EntreeJournal> {
  const [entree] = await journaliserTout(utilisateur, [{ action, cible, details }]);
  return entree;
}

export interface ResultatVerification {
  intact: boolean;
  total: number;
  anomalieIndex?: number;
}

export interface OptionsVerification {
  /** Entries read per batch. */
  taille?: number;
  /** Called after each batch with the entries checked so far and the journal's size. */
  progression?: (verifiees: number, total: number) => void;
  /** Stops between two batches; the promise then rejects with the signal's reason. */
  signal?: AbortSignal;
}

const HEX = Array.from({ length: 256 }, (_, i) => i.toString(16).padStart(2, '0'));
const HEX_FORT = Uint8Array.from(HEX, (h) => h.charCodeAt(0));
const HEX_FAIBLE = Uint8Array.from(HEX, (h) => h.charCodeAt(1));

/**
 * Follows the chain across batches. Same digest as `empreinteEntree`, without its allocations (a
 * fresh encoder output, hasher and hex string per entry took most of the hashing time): one byte
 * buffer and one hasher are reused, and the digest is compared with the stored hex in place.
 */
class SuiviChaine {
  private attendu = HASH_INITIAL;
  private octets = new Uint8Array(1024);
  private readonly encodeur = new TextEncoder();
  private readonly vierge = sha256.create();
  private readonly calcul = sha256.create();
  private readonly empreinte = new Uint8Array(32);
  verifiees = 0;

  /** Checks the batch; returns the chain position of the first failing entry, or -1. */
  suivre(lot: readonly EntreeJournal[]): number {
    for (const e of lot) {
      if (e.hash_precedent !== this.attendu || !this.conforme(e)) return this.verifiees;
      this.attendu = e.hash_courant;
      this.verifiees++;
    }
    return -1;
  }

  private conforme(e: EntreeJournal): boolean {
    const h = e.hash_courant;
    if (typeof h !== 'string' || h.length !== 64) return false;
    const texte = texteEntree(e);
    // UTF-8 needs at most three bytes per UTF-16 unit.
    if (this.octets.length < texte.length * 3) this.octets = new Uint8Array(texte.length * 3);
    const { written } = this.encodeur.encodeInto(texte, this.octets);
    this.vierge._cloneInto(this.calcul);
    this.calcul.update(this.octets.subarray(0, written));
    this.calcul.digestInto(this.empreinte);
    for (let i = 0; i < 32; i++) {
      const o = this.empreinte[i];
      if (h.charCodeAt(2 * i) !== HEX_FORT[o] || h.charCodeAt(2 * i + 1) !== HEX_FAIBLE[o]) return false;
    }
    return true;
  }
}

/**
 * Index keys that cut the journal into batches of about `taille` entries: one pass of a key cursor
 * jumping `taille` entries at a time. Knowing every edge lets the next reads be queued while a batch
 * is hashed, and a run of equal instants always falls whole into one batch. The pass ends before
 * the later batches are read: the store serves requests in order, and cursor steps queued behind
 * reads would hold back each next read.
 */
async function bornesLots(taille: number): Promise<IDBValidKey[]> {
  await db.open();
  const index = db.backendDB().transaction('journal', 'readonly').objectStore('journal').index('horodatage');
  return new Promise((ok, echec) => {
    const bornes: IDBValidKey[] = [];
    const requete = index.openKeyCursor();
    let debut = true;
    requete.onerror = () => echec(requete.error);
    requete.onsuccess = () => {
      const curseur = requete.result;
      if (!curseur) return ok(bornes);
      const derniere = bornes[bornes.length - 1];
      // A run of equal instants longer than a batch lands on the same key twice: keep it once.
      if (!debut && (derniere === undefined || cmp(derniere, curseur.key) !== 0)) bornes.push(curseur.key);
      debut = false;
      curseur.advance(taille);
    };
  });
}

/** Batch `i`, from 1, of those cut by `bornes`; the last one also takes entries added since. */
function lireLot(bornes: readonly IDBValidKey[], i: number): Promise<EntreeJournal[]> {
  const cle = db.journal.where('horodatage');
  if (i === bornes.length) return cle.aboveOrEqual(bornes[i - 1]).toArray();
  return cle.between(bornes[i - 1], bornes[i], true, false).toArray();
}

/**
 * Reads the journal in batches and hashes each batch while the next two are being read. Every batch
 * arrives in its own task, so the page handles input and paints between batches; each read is a
 * short read-only transaction, so saves made meanwhile are not held up behind the whole check.
 */
export async function verifierJournal(options: OptionsVerification = {}): Promise<ResultatVerification> {
  const { taille = 5000, progression, signal } = options;
  let compte: Promise<number> | undefined;
  const compter = () => (compte ??= db.journal.orderBy('horodatage').count());
  if (progression) compter();
  // The first batch needs no edge: it is read while the edges are sought, then cut at the first one.
  const enVol: Promise<EntreeJournal[]>[] = [db.journal.orderBy('horodatage').limit(taille).toArray()];
  try {
    const bornes = await bornesLots(taille);
    if (bornes.length > 0) enVol[0] = enVol[0].then((lot) => lot.filter((e) => cmp(e.horodatage, bornes[0]) < 0));
    let prochain = 1;
    const lancer = () => {
      if (prochain <= bornes.length) enVol.push(lireLot(bornes, prochain++));
    };
    lancer();
    const suivi = new SuiviChaine();
    while (enVol.length > 0) {
      const lot = await enVol.shift()!;
      if (signal?.aborted) throw signal.reason;
      lancer();
      const anomalie = suivi.suivre(lot);
      if (anomalie >= 0) return { intact: false, total: Math.max(await compter(), anomalie + 1), anomalieIndex: anomalie };
      progression?.(suivi.verifiees, Math.max(await compter(), suivi.verifiees));
    }
    return { intact: true, total: suivi.verifiees };
  } finally {
    // Reads still in flight when the check stops early must not surface as unhandled rejections.
    for (const lecture of enVol) lecture.catch(() => undefined);
    compte?.catch(() => undefined);
  }
}

/** The most recent entries, newest first. */
export function lireDernieresEntrees(n = 80): Promise<EntreeJournal[]> {
  return db.journal.orderBy('horodatage').reverse().limit(n).toArray();
}
