// What two versions of a record hold, set apart from the bookkeeping every write changes.
import type { Valeurs } from '../engine/modele';

/** Record bookkeeping, never compared field by field. */
export const CHAMPS_TECHNIQUES: readonly string[] = [
  'id',
  'op_uuid',
  'cree_le',
  'modifie_le',
  'version_enregistrement',
  'est_exemple',
  'est_formation',
  'ascendance',
  'arbitrage',
];

/** JSON text with object members sorted at every depth: member order carries no meaning. */
export function texteCanonique(v: unknown): string {
  if (Array.isArray(v)) return `[${v.map(texteCanonique).join(',')}]`;
  if (v && typeof v === 'object') {
    const o = v as Record<string, unknown>;
    const cles = Object.keys(o).filter((k) => o[k] !== undefined).sort();
    return `{${cles.map((k) => `${JSON.stringify(k)}:${texteCanonique(o[k])}`).join(',')}}`;
  }
  return JSON.stringify(v) ?? 'null';
}

/** Same content once the given bookkeeping members are set aside. */
export function memeContenu(a: Valeurs, b: Valeurs, ignores: readonly string[] = ['modifie_le', 'op_uuid', 'ascendance', 'arbitrage']): boolean {
  // Records that went through the same writes keep their member order: most compare at native speed.
  if (JSON.stringify(a) === JSON.stringify(b)) return true;
  const sans = (f: Valeurs) => Object.fromEntries(Object.entries(f).filter(([k]) => !ignores.includes(k)));
  return texteCanonique(sans(a)) === texteCanonique(sans(b));
}
