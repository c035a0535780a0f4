// What waits for the owner on the window: records held in a stored conflict and changes from phones
// set aside after failing. They are marked on every row and sheet, left out of the figures, and
// named in the close-of-evening report until someone settles them.
import { liveQuery } from 'dexie';
import { nomFicheRegistre } from '../engine/reperes';
import type { Valeurs } from '../engine/modele';
import { nomFicheConflit, type Conflit } from '../exchange/conflits';
import { lireConflitsStockes } from '../exchange/conflitsStockes';
import { objet } from '../json';
import { texteOuVide } from '../texte';
import type { MutationTiree } from './hoteWifi';
import { lireMutationsRefusees, type MutationRefusee } from './principal';

/** Per table, the ids of records waiting for a choice. */
export type FichesEnAttente = Record<string, string[]>;

export interface Attente {
  fiches: FichesEnAttente;
  /** One line per waiting change: the record as people name it, and why it waits. */
  lignes: { fiche: string; motif: string }[];
  /** Stored conflicts among them (the rest are changes set aside). */
  conflits: number;
}

export const ATTENTE_VIDE: Attente = { fiches: {}, lignes: [], conflits: 0 };

/** The records a pulled change writes: one, or each of a settlement's. */
function ecritures(m: MutationTiree): { table: string; id: string; record?: Valeurs }[] {
  if (m.type === 'lot') return (m.mutations ?? []).flatMap(ecritures);
  const record = objet(m.record) as Valeurs | null;
  return [{ table: texteOuVide(m.table), id: texteOuVide(m.type === 'delete' ? m.id : record?.id), record: record ?? undefined }];
}

export function attenteDe(conflits: readonly Conflit[], refusees: readonly MutationRefusee[]): Attente {
  const fiches = new Map<string, Set<string>>();
  const noter = (table: string, id: string) => {
    if (!table || !id) return;
    if (!fiches.has(table)) fiches.set(table, new Set());
    fiches.get(table)!.add(id);
  };
  const lignes: Attente['lignes'] = [];
  for (const c of conflits) {
    noter(c.table, c.id);
    lignes.push({ fiche: nomFicheConflit(c), motif: `Conflit à arbitrer${c.origine ? ` (${c.origine})` : ''}` });
  }
  for (const m of refusees)
    for (const e of ecritures(m)) {
      noter(e.table, e.id);
      lignes.push({ fiche: nomFicheRegistre(e.table, e.record, e.id), motif: `Modification refusée de ${texteOuVide(m.utilisateur) || 'un appareil'} : ${m.raison}` });
    }
  return { fiches: Object.fromEntries([...fiches].map(([t, ids]) => [t, [...ids]])), lignes, conflits: conflits.length };
}

export const nombreEnAttente = (a: Attente) => Object.values(a.fiches).reduce((n, ids) => n + ids.length, 0);

export async function lireAttente(): Promise<Attente> {
  const [conflits, refusees] = await Promise.all([lireConflitsStockes(), lireMutationsRefusees()]);
  return attenteDe(conflits, refusees);
}

/** Calls `surAttente` now and after every committed change of either list. */
export function observerAttente(surAttente: (a: Attente) => void): () => void {
  const abonnement = liveQuery(lireAttente).subscribe({ next: surAttente, error: () => undefined });
  return () => abonnement.unsubscribe();
}
