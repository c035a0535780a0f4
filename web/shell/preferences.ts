// Theme and form display preferences, per device and per account. Reading never fails.

export type Theme = 'clair' | 'sombre';

export interface AffichageFormulaire {
  hauteurChampPx: number;
  espacementLibellePx: number;
}

export const CLE_THEME = 'velmor-theme';
export const CLE_FORM_BUREAU = 'velmor-form-affichage';
export const CLE_FORM_TELEPHONE = 'velmor-form-affichage-android';

export const DEFAUTS_BUREAU: AffichageFormulaire = { hauteurChampPx: 44, espacementLibellePx: 8 };
export const DEFAUTS_TELEPHONE: AffichageFormulaire = { hauteurChampPx: 40, espacementLibellePx: 2 };

const cleCompte = (cle: string, identifiant?: string | null) => (identifiant ? `${cle}-${identifiant}` : cle);

function stockageLocal(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

function ecrire(cle: string, valeur: string): void {
  try {
    stockageLocal()?.setItem(cle, valeur);
  } catch {
    /* writes are skipped when storage fails */
  }
}

export function lireTheme(identifiant?: string | null): Theme {
  try {
    const s = stockageLocal();
    if (!s) return 'clair';
    if (identifiant) {
      const v = s.getItem(cleCompte(CLE_THEME, identifiant));
      if (v === 'sombre' || v === 'clair') return v;
    }
    return s.getItem(CLE_THEME) === 'sombre' ? 'sombre' : 'clair';
  } catch {
    return 'clair';
  }
}

export function appliquerTheme(theme: Theme, identifiant?: string | null, racine: HTMLElement = document.documentElement): void {
  racine.setAttribute('data-theme', theme);
  ecrire(CLE_THEME, theme);
  if (identifiant) ecrire(cleCompte(CLE_THEME, identifiant), theme);
}

export function defautsAffichage(telephone: boolean): AffichageFormulaire {
  return { ...(telephone ? DEFAUTS_TELEPHONE : DEFAUTS_BUREAU) };
}

const borner = (v: number, min: number, max: number) => Math.min(max, Math.max(min, v));

function lireNombre(v: unknown, min: number, max: number, defaut: number): number {
  if (typeof v !== 'number' || !Number.isFinite(v) || v === 0) return defaut;
  return borner(v, min, max);
}

function enregistrementStocke(telephone: boolean, identifiant?: string | null): string | null {
  const s = stockageLocal();
  if (!s) return null;
  const cle = telephone ? CLE_FORM_TELEPHONE : CLE_FORM_BUREAU;
  if (identifiant) {
    const v = s.getItem(cleCompte(cle, identifiant));
    if (v !== null) return v;
  }
  return s.getItem(cle);
}

function ecrireAffichage(telephone: boolean, a: AffichageFormulaire, personnalise: boolean, identifiant?: string | null): void {
  const cle = telephone ? CLE_FORM_TELEPHONE : CLE_FORM_BUREAU;
  const texte = JSON.stringify({ ...a, personnaliseParUtilisateur: personnalise, versionSchema: 2 });
  ecrire(cle, texte);
  if (identifiant) ecrire(cleCompte(cle, identifiant), texte);
}

export function lireAffichage(telephone: boolean, identifiant?: string | null): AffichageFormulaire {
  const defauts = defautsAffichage(telephone);
  try {
    const brut = enregistrementStocke(telephone, identifiant);
    if (brut === null) return defauts;
    const o = JSON.parse(brut) as Record<string, unknown>;
    if (!o || typeof o !== 'object') return defauts;
    const lu = {
      hauteurChampPx: lireNombre(o.hauteurChampPx, 40, 56, defauts.hauteurChampPx),
      espacementLibellePx: lireNombre(o.espacementLibellePx, 2, 16, defauts.espacementLibellePx),
    };
    // Phone profiles once seeded with desktop values move to the compact defaults unless chosen.
    if (telephone && o.personnaliseParUtilisateur !== true && lu.hauteurChampPx === 44 && lu.espacementLibellePx === 8) {
      ecrireAffichage(true, DEFAUTS_TELEPHONE, false, identifiant);
      return { ...DEFAUTS_TELEPHONE };
    }
    return lu;
  } catch {
    return defauts;
  }
}

function personnaliseStocke(telephone: boolean, identifiant?: string | null): boolean {
  try {
    const brut = enregistrementStocke(telephone, identifiant);
    return brut !== null && (JSON.parse(brut) as { personnaliseParUtilisateur?: unknown })?.personnaliseParUtilisateur === true;
  } catch {
    return false;
  }
}

export function appliquerAffichage(
  valeurs: AffichageFormulaire,
  telephone: boolean,
  identifiant?: string | null,
  personnalise?: boolean,
  racine: HTMLElement = document.documentElement,
): AffichageFormulaire {
  const a = {
    hauteurChampPx: borner(Math.round(valeurs.hauteurChampPx) || 0, 40, 56),
    espacementLibellePx: borner(Math.round(valeurs.espacementLibellePx) || 0, 2, 16),
  };
  racine.style.setProperty('--velmor-field-height', `${a.hauteurChampPx}px`);
  racine.style.setProperty('--velmor-label-gap', `${a.espacementLibellePx}px`);
  ecrireAffichage(telephone, a, personnalise ?? personnaliseStocke(telephone, identifiant), identifiant);
  return a;
}
