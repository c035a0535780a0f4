// Drafts: a new record's values as typed, kept in local storage per register and per mode
// (training or real work) until the record is saved or the draft abandoned. Storage failures only
// cost the draft.
import type { DefinitionModule, Valeurs } from './modele';

/** Separate keys for training and real work, so practice never fills a real form. */
export const cleBrouillon = (module: DefinitionModule, formation: boolean) =>
  `velmor-draft-${module.id}-${formation ? 'form' : 'op'}`;

export interface Brouillon {
  valeurs: Valeurs;
  /** When it was last written; null for a draft kept before drafts were dated. */
  le: Date | null;
}

const estObjet = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);

export function lireBrouillon(module: DefinitionModule, formation: boolean): Brouillon | null {
  try {
    const brut = localStorage.getItem(cleBrouillon(module, formation));
    if (!brut) return null;
    const v: unknown = JSON.parse(brut);
    if (!estObjet(v)) return null;
    if (estObjet(v.valeurs) && typeof v.le === 'string') {
      const le = new Date(v.le);
      return { valeurs: v.valeurs as Valeurs, le: Number.isNaN(le.getTime()) ? null : le };
    }
    // Older drafts held the values alone.
    return { valeurs: v as Valeurs, le: null };
  } catch {
    return null;
  }
}

export function ecrireBrouillon(module: DefinitionModule, formation: boolean, valeurs: Valeurs, le = new Date()): void {
  try {
    localStorage.setItem(cleBrouillon(module, formation), JSON.stringify({ le: le.toISOString(), valeurs }));
  } catch {
    // A full or blocked storage only costs the draft.
  }
}

export function effacerBrouillon(module: DefinitionModule, formation: boolean): void {
  try {
    localStorage.removeItem(cleBrouillon(module, formation));
  } catch {
    // ignored: see ecrireBrouillon
  }
}

const deuxChiffres = (n: number) => String(n).padStart(2, '0');

/** What a form restored from a draft says: "Brouillon repris du 12/12 à 23:41" (local time). */
export function texteBrouillonRepris(le: Date | null): string {
  if (!le) return 'Brouillon repris.';
  return `Brouillon repris du ${deuxChiffres(le.getDate())}/${deuxChiffres(le.getMonth() + 1)} à ${deuxChiffres(le.getHours())}:${deuxChiffres(le.getMinutes())}`;
}
