// Reads what the evening's figures need from the principal's store.
import { referenceAffichage } from '../engine/catalogue';
import type { Valeurs } from '../engine/modele';
import { db, lireTable, type EntreeJournal } from '../store/base';
import { ACHATS, ADDITIONS, ARTICLES, CAISSE, HABITUES, JOURS_GRAPHIQUE, type Registres } from './soiree';
import { debutSoiree, soireeDecalee, soireeDuMoment } from '../engine/soirees';
import { instantCompte } from '../engine/catalogue';

export async function lireRegistres(tables: readonly string[]): Promise<Registres> {
  const lues = await Promise.all(tables.map((t) => lireTable(t) as Promise<Valeurs[]>));
  return Object.fromEntries(tables.map((t, i) => [t, lues[i]]));
}

/**
 * What the home's evening figures read: articles and regulars whole, the bills naming a regular
 * (for their tabs), and otherwise only the bills and till operations dated on the chart's evenings,
 * through the indexes, so that a year of bills is not read at every boot. A bill made after midnight carries the next calendar day, hence one day
 * beyond the running evening; settlements are dated on the evening they came in, never before the
 * bill they settle. Purchases are read whole: a delivery may be paid evenings after it came, and
 * they are few. The stock follows every bill since the oldest count, so those are read too.
 */
export async function lireRegistresAccueil(maintenant: Date, coupure: number): Promise<Registres> {
  const soiree = soireeDuMoment(maintenant, coupure);
  const jours = Array.from({ length: JOURS_GRAPHIQUE + 1 }, (_, i) => soireeDecalee(soiree, i - JOURS_GRAPHIQUE + 1));
  const datees = (table: string, cle: string) => {
    const t = db.module(table);
    return (t.schema.idxByName[cle] ? t.where(cle).anyOf(jours).toArray() : t.toArray()) as Promise<Valeurs[]>;
  };
  // Regulars' balances follow every bill naming one of them, whatever its evening; case aside, a
  // bill names a regular as the register spells him (the form offers the register's names).
  const nommees = async (habitues: readonly Valeurs[]) => {
    const t = db.module(ADDITIONS.table);
    const noms = [...new Set(habitues.map(referenceAffichage).filter((n) => n.trim() !== ''))];
    if (noms.length === 0) return [];
    return (t.schema.idxByName.client_nom ? t.where('client_nom').anyOfIgnoreCase(noms).toArray() : t.toArray()) as Promise<Valeurs[]>;
  };
  const articles = (await lireTable(ARTICLES.table)) as Valeurs[];
  // Stock follows every sale since the article's last count.
  const depuisCompte = () => {
    const t = db.module(ADDITIONS.table);
    const depuis = articles.reduce((min, a) => (instantCompte(a) < min ? instantCompte(a) : min), '\uffff');
    if (articles.length === 0) return Promise.resolve([] as Valeurs[]);
    return (depuis !== '' && t.schema.idxByName.cree_le ? t.where('cree_le').aboveOrEqual(depuis).toArray() : t.toArray()) as Promise<Valeurs[]>;
  };
  const lectureHabitues = lireTable(HABITUES.table) as Promise<Valeurs[]>;
  const [habitues, achats, bills, billsNommees, billsStock, caisse] = await Promise.all([
    lectureHabitues,
    lireTable(ACHATS.table),
    datees(ADDITIONS.table, 'date_vente'),
    lectureHabitues.then(nommees),
    depuisCompte(),
    datees(CAISSE.table, 'date_mvt'),
  ]);
  const parId = new Map([...bills, ...billsNommees, ...billsStock].map((f) => [f.id, f]));
  return {
    [ARTICLES.table]: articles,
    [HABITUES.table]: habitues as Valeurs[],
    [ACHATS.table]: achats as Valeurs[],
    [ADDITIONS.table]: [...parId.values()],
    [CAISSE.table]: caisse,
  };
}

/** Journal entries of an evening (JJ/MM/AAAA, from its cut-off to the next), through the instant index. */
export function lireJournalDuSoir(jour: string, coupure: number): Promise<EntreeJournal[]> {
  const debut = debutSoiree(jour, coupure).toISOString();
  const fin = debutSoiree(soireeDecalee(jour, 1), coupure).toISOString();
  return db.journal.where('horodatage').between(debut, fin, true, false).toArray();
}
