// Merging one register table from another device, record by record, by `version_enregistrement`.
// Pure: the caller reads and writes.
import { parTranches, type Fiche } from '../store/base';
import { memeContenu } from '../replication/contenu';
import { descendDe } from '../replication/lignee';
import type { Conflit } from './conflits';

/** `op_uuid` of the last version this device shared with another one, per record id of a table. */
export type DerniersEchanges = Readonly<Record<string, string>>;

export interface ResultatFusion {
  ajoutes: Fiche[];
  remplaces: Fiche[];
  conflits: Conflit[];
  /** Records now known to be in step with the other side: id → the `op_uuid` to remember. */
  enPhase: Record<string, string>;
}

/**
 * - unknown id → added;
 * - the incoming version was written over the local one (its lineage names it) → replaces it;
 *   the local one was written over the incoming one → nothing;
 * - both are settlements of the same pair of versions made on each side → the larger `op_uuid`
 *   stands on both, so the same conflict is never asked again;
 * - equal versions → nothing when the contents match, else a conflict;
 * - higher incoming version → replaces the local record only when nothing is lost: the local record
 *   is still the version last shared, or both hold the same content; otherwise both sides changed
 *   (or wrote the same id on their own) and the user decides;
 * - lower incoming version → nothing.
 */
export function fusionnerTable(
  locaux: readonly Fiche[],
  entrants: readonly Fiche[],
  table: string,
  derniers: DerniersEchanges = {},
): ResultatFusion {
  const parId = new Map(locaux.map((f) => [f.id, f]));
  const r: ResultatFusion = { ajoutes: [], remplaces: [], conflits: [], enPhase: {} };
  const conflit = (local: Fiche, distant: Fiche) => r.conflits.push({ table, id: distant.id, local, distant, source: 'paquet' });
  for (const entrant of entrants) {
    const local = parId.get(entrant.id);
    if (!local) {
      r.ajoutes.push(entrant);
      r.enPhase[entrant.id] = entrant.op_uuid;
    } else if (descendDe(entrant, local)) {
      r.remplaces.push(entrant);
      r.enPhase[entrant.id] = entrant.op_uuid;
    } else if (descendDe(local, entrant)) {
      continue;
    } else if (typeof local.arbitrage === 'string' && local.arbitrage === entrant.arbitrage) {
      if (entrant.op_uuid > local.op_uuid) r.remplaces.push(entrant);
      r.enPhase[local.id] = entrant.op_uuid > local.op_uuid ? entrant.op_uuid : local.op_uuid;
    } else if (entrant.version_enregistrement === local.version_enregistrement) {
      if (memeContenu(local, entrant)) r.enPhase[local.id] = local.op_uuid;
      else conflit(local, entrant);
    } else if (Number(entrant.version_enregistrement) > Number(local.version_enregistrement)) {
      const dernier = derniers[local.id];
      // Never exchanged and not its ancestor: both sides wrote it on their own, the user decides.
      const localInchange = dernier === local.op_uuid;
      if (localInchange || memeContenu(local, entrant, ['modifie_le', 'op_uuid', 'version_enregistrement', 'ascendance', 'arbitrage'])) {
        r.remplaces.push(entrant);
        r.enPhase[entrant.id] = entrant.op_uuid;
      } else conflit(local, entrant);
    }
  }
  return r;
}

export const FICHES_PAR_TRANCHE = 250;

/**
 * `fusionnerTable` over slices of the incoming records, reading only the local records each slice
 * names: every read and merge is a short step, and the result is the same as one merge of the whole
 * (each incoming record is judged against the local one of its id alone).
 */
export async function fusionnerParTranches(
  entrants: readonly Fiche[],
  table: string,
  derniers: DerniersEchanges,
  lireLocaux: (ids: string[]) => Promise<readonly (Fiche | undefined)[]>,
  apresTranche?: (faits: number) => void,
  taille = FICHES_PAR_TRANCHE,
): Promise<ResultatFusion> {
  const r: ResultatFusion = { ajoutes: [], remplaces: [], conflits: [], enPhase: {} };
  let faits = 0;
  await parTranches(
    entrants,
    async (tranche) => {
      const locaux = (await lireLocaux(tranche.map((f) => f.id))).filter((f): f is Fiche => f !== undefined);
      const f = fusionnerTable(locaux, tranche, table, derniers);
      for (const x of f.ajoutes) r.ajoutes.push(x);
      for (const x of f.remplaces) r.remplaces.push(x);
      for (const x of f.conflits) r.conflits.push(x);
      Object.assign(r.enPhase, f.enPhase);
      apresTranche?.((faits += tranche.length));
    },
    taille,
  );
  return r;
}
