// A deletion meeting a version of the same record: decided by lineage, never by the two devices'
// clocks. Only a deletion from an older device, which does not name the version it deleted, falls
// back on times.
import type { Valeurs } from '../engine/modele';
import { texteOuVide } from '../texte';

/** What a deletion says about the version it deleted. */
export interface Suppression {
  deleted_at?: string;
  deleted_by?: string;
  /** The op id of the version deleted, and the versions it was written over. */
  op_uuid?: string;
  ascendance?: readonly string[];
}

/**
 * - 'supprimer': the version held here is the one deleted, or one it was written over: the
 *   deleter saw it;
 * - 'conflit': the version held here was written after or beside the one deleted: its author never
 *   saw the deletion, and the deleter never saw it; a person decides;
 * - 'garder': (older deletions only) the record was written here after the deletion's time.
 */
/** The mark a version carries once a person kept it against the deletion `t`. */
export const arbitrageSuppression = (t: Suppression) => `suppression:${t.op_uuid ?? t.deleted_at ?? ''}`;

export function suppressionFaceA(f: Valeurs, t: Suppression): 'supprimer' | 'garder' | 'conflit' {
  const op = texteOuVide(f.op_uuid);
  // Kept by a person against this very deletion: it stands on every device.
  if (f.arbitrage === arbitrageSuppression(t)) return 'garder';
  if (!t.op_uuid) return String(f.modifie_le ?? '') > String(t.deleted_at ?? '') ? 'garder' : 'supprimer';
  if (op === t.op_uuid || (op !== '' && (t.ascendance ?? []).includes(op))) return 'supprimer';
  return 'conflit';
}
