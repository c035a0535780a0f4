// Drafts: a new record's values as typed, kept in local storage per register and per mode
// (training or real work) until the record is saved. Storage failures only cost the draft.
import type { DefinitionModule, Valeurs } from './modele';

/** Separate keys for training and real work, so practice never fills a real form. */
export const cleBrouillon = (module: DefinitionModule, formation: boolean) =>
  `velmor-draft-${module.id}-${formation ? 'form' : 'op'}`;

export function lireBrouillon(module: DefinitionModule, formation: boolean): Valeurs | null {
  try {
    const brut = localStorage.getItem(cleBrouillon(module, formation));
    if (!brut) return null;
    const v: unknown = JSON.parse(brut);
    return v && typeof v === 'object' && !Array.isArray(v) ? (v as Valeurs) : null;
  } catch {
    return null;
  }
}

export function ecrireBrouillon(module: DefinitionModule, formation: boolean, valeurs: Valeurs): void {
  try {
    localStorage.setItem(cleBrouillon(module, formation), JSON.stringify(valeurs));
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
