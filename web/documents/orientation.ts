// Orientation memory of each kind of document, kept on the device in local storage.

export type Orientation = 'portrait' | 'landscape';
export type TypeDocument = 'liste' | 'fiche' | 'vierge' | 'contrat';

export interface MemoireOrientation {
  fiche: Orientation;
  liste: Orientation;
  vierge: Orientation;
  contrat: Orientation;
  derniere: Orientation;
}

export const CLE_ORIENTATION = 'velmor-doc-orientation-v1';

export const ORIENTATIONS_DEFAUT: Readonly<MemoireOrientation> = {
  fiche: 'portrait',
  liste: 'landscape',
  vierge: 'landscape',
  contrat: 'portrait',
  derniere: 'portrait',
};

export const estOrientation = (v: unknown): v is Orientation => v === 'portrait' || v === 'landscape';

export function libelleOrientation(o: Orientation): string {
  return o === 'landscape' ? 'Paysage (A4 horizontal)' : 'Portrait (A4 vertical)';
}

export function libelleCourtOrientation(o: Orientation): string {
  return o === 'landscape' ? 'Paysage' : 'Portrait';
}

/** Local storage, or null where the engine refuses it (private modes, sandboxed frames). */
export function stockageLocal(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

/** Never fails: a missing, unreadable or partly invalid memory falls back member by member. */
export function lireOrientations(s: Storage | null = stockageLocal()): MemoireOrientation {
  const m = { ...ORIENTATIONS_DEFAUT };
  let lu: unknown;
  try {
    lu = JSON.parse(s?.getItem(CLE_ORIENTATION) ?? 'null');
  } catch {
    return m;
  }
  if (!lu || typeof lu !== 'object' || Array.isArray(lu)) return m;
  for (const cle of Object.keys(m) as (keyof MemoireOrientation)[]) {
    const v = (lu as Record<string, unknown>)[cle];
    if (estOrientation(v)) m[cle] = v;
  }
  return m;
}

export function lireOrientation(type: TypeDocument, s: Storage | null = stockageLocal()): Orientation {
  return lireOrientations(s)[type];
}

export function memoriserOrientation(type: TypeDocument, o: Orientation, s: Storage | null = stockageLocal()): MemoireOrientation {
  const m = { ...lireOrientations(s), [type]: o, derniere: o };
  try {
    s?.setItem(CLE_ORIENTATION, JSON.stringify(m));
  } catch {
    /* the choice then lasts while the screen is open */
  }
  return m;
}

export function reinitialiserOrientations(s: Storage | null = stockageLocal()): MemoireOrientation {
  try {
    s?.removeItem(CLE_ORIENTATION);
  } catch {
    /* ignored */
  }
  return { ...ORIENTATIONS_DEFAUT };
}
