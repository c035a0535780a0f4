// Two versions written over the same one, merged field by field against it: a field changed on one
// side only is taken from that side, one changed on both sides to different values is disputed and
// only that asks a person. Computed fields are computed again from the merged values.
import { moduleParTable } from '../engine/catalogue';
import { calculerChamps, type Valeurs } from '../engine/modele';
import { CHAMPS_TECHNIQUES, texteCanonique } from './contenu';

export interface FusionChamps {
  /** The merged record on top of `distant`'s bookkeeping; disputed fields hold the distant value. */
  fusion: Valeurs;
  /** Fields changed on both sides to different values. */
  disputes: string[];
}

export type Cote = 'local' | 'distant';

// An empty text and a missing member read the same: a form writes one where the other had none.
const valeur = (v: unknown) => texteCanonique(v === undefined || v === '' ? null : v);

/**
 * `memesChangementsDisputes`: a field both sides changed is asked even when they agree. A settlement
 * raises what was paid: the same amount raised on two devices is two payments, not one.
 */
export function fusionnerChamps(table: string, base: Valeurs, local: Valeurs, distant: Valeurs, memesChangementsDisputes = false): FusionChamps {
  const module = moduleParTable(table);
  const calcules = new Set(module?.champs.filter((c) => c.type === 'calcule').map((c) => c.cle) ?? []);
  const cles = [...new Set([...Object.keys(base), ...Object.keys(local), ...Object.keys(distant)])].filter(
    (k) => !CHAMPS_TECHNIQUES.includes(k) && !calcules.has(k),
  );
  const fusion: Valeurs = { ...distant };
  const disputes: string[] = [];
  for (const k of cles) {
    const [b, l, d] = [valeur(base[k]), valeur(local[k]), valeur(distant[k])];
    if (l === b || (l === d && !(memesChangementsDisputes && d !== b))) continue;
    if (d === b) {
      if (local[k] === undefined) delete fusion[k];
      else fusion[k] = local[k];
    } else disputes.push(k);
  }
  return { fusion: module ? calculerChamps(module, fusion) : fusion, disputes };
}

/** The merge with the disputed fields taken from the chosen side. */
export function fusionChoisie(table: string, f: FusionChamps, local: Valeurs, choix: Cote): Valeurs {
  if (choix === 'distant' || f.disputes.length === 0) return f.fusion;
  const v: Valeurs = { ...f.fusion };
  for (const k of f.disputes) v[k] = local[k];
  const module = moduleParTable(table);
  return module ? calculerChamps(module, v) : v;
}

/** Two versions of one record and, when known, the one both were written over. */
export interface Versions {
  table: string;
  local: Valeurs;
  distant: Valeurs;
  base?: Valeurs;
  /** Part of a settlement: a field both sides changed is asked even when they agree. */
  reglement?: boolean;
}

/** The fields a person must choose between: those changed on both sides, or every field without a common version. */
export function champsDisputes(v: Versions): string[] | null {
  return v.base ? fusionnerChamps(v.table, v.base, v.local, v.distant, v.reglement).disputes : null;
}

/** What a choice keeps: the chosen side whole, or with a common version the merge and the chosen side's disputed fields. */
export function valeursChoisies(v: Versions, choix: Cote): Valeurs {
  if (!v.base) return choix === 'local' ? v.local : v.distant;
  return fusionChoisie(v.table, fusionnerChamps(v.table, v.base, v.local, v.distant, v.reglement), v.local, choix);
}
