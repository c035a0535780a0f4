// Append-only audit journal, each entry chained to the previous one by SHA-256.
import { db, type EntreeJournal } from './base';
import { sha256HexSync, uuid } from './crypto';

export const HASH_INITIAL = '0'.repeat(64);

export function empreinteEntree(e: Omit<EntreeJournal, 'id' | 'hash_courant'>): string {
  return sha256HexSync(`${e.hash_precedent}|${e.horodatage}|${e.utilisateur}|${e.action}|${e.cible}|${e.details}`);
}

/**
 * Appends one entry. Joins the caller's transaction when it covers `journal`, so reading the last
 * entry and inserting the new one stay one atomic step.
 *
 * The chain is read in `horodatage` order, so each instant is kept strictly after the previous one:
 * two appends in the same millisecond, or a system clock set back, would otherwise put entries out
 * of chain order and make an untouched journal look tampered with.
 */
export function journaliser(
  utilisateur: string,
  action: string,
  cible: string,
  details: string,
): Promise<EntreeJournal> {
  return db.transaction('rw', db.journal, async () => {
    const dernier = await db.journal.orderBy('horodatage').last();
    let instant = Date.now();
    if (dernier) instant = Math.max(instant, Date.parse(dernier.horodatage) + 1);
    const base = {
      horodatage: new Date(instant).toISOString(),
      utilisateur,
      action,
      cible,
      details,
      hash_precedent: dernier?.hash_courant ?? HASH_INITIAL,
    };
    const entree: EntreeJournal = { id: uuid(), ...base, hash_courant: empreinteEntree(base) };
    await db.journal.add(entree);
    return entree;
  });
}

export interface ResultatVerification {
  intact: boolean;
  total: number;
  anomalieIndex?: number;
}

/** Entries after the given position in chain order, one batch at a time. */
async function lireLot(taille: number, apres?: EntreeJournal): Promise<EntreeJournal[]> {
  if (!apres) return db.journal.orderBy('horodatage').limit(taille).toArray();
  // Equal instants can only come from outside this code; fetch them again and skip those already seen.
  const lot = await db.journal.where('horodatage').aboveOrEqual(apres.horodatage).limit(taille + 64).toArray();
  const i = lot.findIndex((e) => e.id === apres.id);
  return lot.slice(i + 1, i + 1 + taille);
}

/**
 * Reads the journal in batches and hashes one batch while the next is being read: with a long
 * journal, reading and hashing take about the same time.
 */
export async function verifierJournal(taille = 5000): Promise<ResultatVerification> {
  const total = await db.journal.count();
  let attendu = HASH_INITIAL;
  let position = 0;
  let lot = await lireLot(taille);
  while (lot.length > 0) {
    const suivant = lot.length === taille ? lireLot(taille, lot[lot.length - 1]) : Promise.resolve([]);
    for (const e of lot) {
      if (e.hash_precedent !== attendu || empreinteEntree(e) !== e.hash_courant) {
        await suivant.catch(() => undefined);
        return { intact: false, total, anomalieIndex: position };
      }
      attendu = e.hash_courant;
      position++;
    }
    lot = await suivant;
  }
  return { intact: true, total };
}

/** The most recent entries, newest first. */
export function lireDernieresEntrees(n = 80): Promise<EntreeJournal[]> {
  return db.journal.orderBy('horodatage').reverse().limit(n).toArray();
}
