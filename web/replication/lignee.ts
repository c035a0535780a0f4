// A record's lineage: the op ids of the versions it was written over, newest first, so two devices
// can tell "written over" from "written beside" without comparing clocks.
import type { Valeurs } from '../engine/modele';
import { texteOuVide } from '../texte';

/** How many ancestors a version names; the server keeps the same number. */
export const MAX_ASCENDANCE = 8;

export function ascendance(f: Valeurs | undefined): string[] {
  const a = f?.ascendance;
  return Array.isArray(a) ? a.filter((x): x is string => typeof x === 'string') : [];
}

/** The lineage of a version written over `precedents`: their `op_uuid`s, then what they descended from. */
export function ligneeApres(...precedents: Valeurs[]): string[] {
  const ops = precedents.map((p) => texteOuVide(p.op_uuid)).filter(Boolean);
  return [...new Set([...ops, ...precedents.flatMap(ascendance)])].slice(0, MAX_ASCENDANCE);
}

/** Whether `a` was written over `b` (directly or through versions in between). */
export const descendDe = (a: Valeurs, b: Valeurs): boolean => typeof b.op_uuid === 'string' && ascendance(a).includes(b.op_uuid);

/** Whether `f` is the version `op` wrote, or one written over it. */
export const contientOp = (f: Valeurs, op: string): boolean => op !== '' && (f.op_uuid === op || ascendance(f).includes(op));
