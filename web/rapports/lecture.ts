// Reads what the evening's figures need from the principal's store.
import type { Valeurs } from '../engine/catalogue';
import { db, lireTable, type EntreeJournal } from '../store/base';
import type { Registres } from './soiree';

export async function lireRegistres(tables: readonly string[]): Promise<Registres> {
  const lues = await Promise.all(tables.map((t) => lireTable(t) as Promise<Valeurs[]>));
  return Object.fromEntries(tables.map((t, i) => [t, lues[i]]));
}

/** Journal entries of a local day (JJ/MM/AAAA), through the instant index. */
export function lireJournalDuJour(jour: string): Promise<EntreeJournal[]> {
  const [j, m, a] = jour.split('/').map(Number);
  const debut = new Date(a, m - 1, j).toISOString();
  const fin = new Date(a, m - 1, j + 1).toISOString();
  return db.journal.where('horodatage').between(debut, fin, true, false).toArray();
}
