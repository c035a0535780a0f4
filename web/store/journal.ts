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

export function verifierChaine(entrees: readonly EntreeJournal[]): ResultatVerification {
  let attendu = HASH_INITIAL;
  for (let i = 0; i < entrees.length; i++) {
    const e = entrees[i];
    if (e.hash_precedent !== attendu || empreinteEntree(e) !== e.hash_courant) {
      return { intact: false, total: entrees.length, anomalieIndex: i };
    }
    attendu = e.hash_courant;
  }
  return { intact: true, total: entrees.length };
}

export async function verifierJournal(): Promise<ResultatVerification> {
  return verifierChaine(await db.journal.orderBy('horodatage').toArray());
}

/** The most recent entries, newest first. */
export function lireDernieresEntrees(n = 80): Promise<EntreeJournal[]> {
  return db.journal.orderBy('horodatage').reverse().limit(n).toArray();
}
