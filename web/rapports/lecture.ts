// Reads what the evening's figures need from the principal's store.
import type { Valeurs } from '../engine/catalogue';
import { db, lireTable, type EntreeJournal } from '../store/base';
import { ADDITIONS, ARTICLES, HABITUES, JOURS_GRAPHIQUE, jourDecale, type Registres } from './soiree';

export async function lireRegistres(tables: readonly string[]): Promise<Registres> {
  const lues = await Promise.all(tables.map((t) => lireTable(t) as Promise<Valeurs[]>));
  return Object.fromEntries(tables.map((t, i) => [t, lues[i]]));
}

/**
 * What the home's evening figures read: articles and regulars whole, and only the bills of the
 * chart's days, through the bill-date index, so that a year of bills is not read at every boot.
 */
export async function lireRegistresAccueil(maintenant: Date): Promise<Registres> {
  const additions = db.module(ADDITIONS.table);
  const jours = Array.from({ length: JOURS_GRAPHIQUE }, (_, i) => jourDecale(maintenant, i - JOURS_GRAPHIQUE + 1));
  const [articles, habitues, bills] = await Promise.all([
    lireTable(ARTICLES.table),
    lireTable(HABITUES.table),
    additions.schema.idxByName.date_vente ? additions.where('date_vente').anyOf(jours).toArray() : additions.toArray(),
  ]);
  return { [ARTICLES.table]: articles as Valeurs[], [HABITUES.table]: habitues as Valeurs[], [ADDITIONS.table]: bills as Valeurs[] };
}

/** Journal entries of a local day (JJ/MM/AAAA), through the instant index. */
export function lireJournalDuJour(jour: string): Promise<EntreeJournal[]> {
  const [j, m, a] = jour.split('/').map(Number);
  const debut = new Date(a, m - 1, j).toISOString();
  const fin = new Date(a, m - 1, j + 1).toISOString();
  return db.journal.where('horodatage').between(debut, fin, true, false).toArray();
}
