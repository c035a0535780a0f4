// Unsettled conflicts are data: kept in the store with both versions until a choice settles them,
// so a postponement, a reload or a restart never loses the side that was not kept.
import { liveQuery } from 'dexie';
import type { SurConflitFormulaire } from '../store/cheminMagasin';
import { db, lireMeta } from '../store/base';
import { uuid } from '../store/crypto';
import type { Conflit } from './conflits';

export const CLE_CONFLITS = 'conflits_en_attente';

const op = (f: Conflit['local']) => (typeof f.op_uuid === 'string' ? f.op_uuid : '');

/** A conflict is one pair of versions of one record: the same pair is never stored twice. */
export const clePaire = (c: Conflit) => [c.table, c.id, ...[op(c.local), op(c.distant)].sort()].join('\u0000');

export async function lireConflitsStockes(): Promise<Conflit[]> {
  const v = await lireMeta(CLE_CONFLITS);
  return Array.isArray(v) ? (v as Conflit[]) : [];
}

function ecrire(liste: Conflit[]): Promise<unknown> {
  return db.meta.put({ cle: CLE_CONFLITS, valeur: liste });
}

/**
 * Stores the conflicts whose pair of versions is not stored yet, stamped with the time; returns
 * those added. Joins the caller's transaction when it covers `meta`.
 */
export function stockerConflits(nouveaux: readonly Conflit[], maintenant = new Date()): Promise<Conflit[]> {
  if (nouveaux.length === 0) return Promise.resolve([]);
  return db.transaction('rw', db.meta, async () => {
    const liste = await lireConflitsStockes();
    const connues = new Set(liste.map(clePaire));
    const ajoutes: Conflit[] = [];
    for (const c of nouveaux) {
      if (connues.has(clePaire(c))) continue;
      connues.add(clePaire(c));
      ajoutes.push({ ...c, survenu_le: c.survenu_le ?? maintenant.toISOString() });
    }
    if (ajoutes.length) await ecrire([...liste, ...ajoutes]);
    return ajoutes;
  });
}

/** Replaces the stored conflict of the same pair by `par` (a fresher side), or drops it when `par` is null. */
export function remplacerConflitStocke(c: Conflit, par: Conflit | null): Promise<void> {
  return db.transaction('rw', db.meta, async () => {
    const cle = clePaire(c);
    const liste = await lireConflitsStockes();
    const suivante = liste.flatMap((x) => (clePaire(x) !== cle ? [x] : par ? [{ ...x, ...par }] : []));
    if (suivante.length !== liste.length || par) await ecrire(suivante);
  });
}

export const retirerConflitStocke = (c: Conflit) => remplacerConflitStocke(c, null);

/** Calls `surListe` with the stored list now and after every committed change of it. */
export function observerConflits(surListe: (liste: Conflit[]) => void): () => void {
  const abonnement = liveQuery(lireConflitsStockes).subscribe({ next: surListe, error: () => undefined });
  return () => abonnement.unsubscribe();
}

/** Whether `f` already holds both sides of `c`: written over both, or over one and being the other. */
function regle(c: Conflit, f: Conflit['local']): boolean {
  const connus = new Set([f.op_uuid, ...(Array.isArray(f.ascendance) ? f.ascendance : [])]);
  return connus.has(op(c.local)) && connus.has(op(c.distant));
}

/** Drops the stored conflicts that records just received have settled on another device. */
export function retirerConflitsDepasses(table: string, fiches: readonly Conflit['local'][]): Promise<Conflit[]> {
  if (fiches.length === 0) return Promise.resolve([]);
  const parId = new Map(fiches.map((f) => [f.id, f]));
  return db.transaction('rw', db.meta, async () => {
    const liste = await lireConflitsStockes();
    const depasses = liste.filter((c) => c.table === table && parId.has(c.id) && regle(c, parId.get(c.id)!));
    if (depasses.length) await ecrire(liste.filter((c) => !depasses.includes(c)));
    return depasses;
  });
}

/** A stale form: its values as this device's side (with a fresh `op_uuid`), the moved record as the other. */
export const stockerConflitFormulaire: SurConflitFormulaire = (table, formulaire, versionBase, stocke) =>
  stockerConflits([
    {
      table,
      id: stocke.id,
      local: { ...stocke, ...formulaire, id: stocke.id, op_uuid: uuid(), version_enregistrement: versionBase },
      distant: stocke,
      source: 'formulaire',
    },
  ]);
