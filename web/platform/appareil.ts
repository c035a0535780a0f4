// Screen kind, on-screen keyboard and phone title fitting.

export type Format = 'telephone' | 'tablette' | 'bureau';

/** Phone: narrow, or a coarse pointer on a short and not too wide viewport (a phone held sideways). */
export function estTelephone(largeur: number | undefined, hauteur: number | undefined, pointeurGrossier: boolean): boolean {
  const l = largeur || 1024;
  const h = hauteur || 800;
  return l <= 639 || (pointeurGrossier && h <= 500 && l <= 920);
}

export function formatEcran(largeur: number | undefined, telephone: boolean): Format {
  if (telephone) return 'telephone';
  return (largeur || 1024) >= 1024 ? 'bureau' : 'tablette';
}

const TYPES_SANS_CLAVIER = new Set(['checkbox', 'range', 'file', 'radio', 'button', 'submit', 'reset', 'color']);

export function ouvreClavier(el: Element | null): boolean {
  if (!el) return false;
  const tag = el.tagName;
  if (tag === 'TEXTAREA' || tag === 'SELECT') return true;
  if (tag !== 'INPUT') return false;
  return !TYPES_SANS_CLAVIER.has(((el as HTMLInputElement).type || 'text').toLowerCase());
}

export function clavierOuvert(
  largeur: number,
  hauteurVisuelle: number | undefined,
  hauteurFenetre: number,
  actif: Element | null,
): boolean {
  if (largeur >= 640) return false;
  if (hauteurVisuelle !== undefined && hauteurFenetre > 0 && hauteurVisuelle < 0.78 * hauteurFenetre) return true;
  return ouvreClavier(actif);
}

export interface ReglageTitre {
  taillePx: number;
  espacementEm: number;
}

/** Shrinks size, then spacing, then size again, until `tient` says the text fits (at most 60 steps). */
export function ajusterTitre(tient: (r: ReglageTitre) => boolean): ReglageTitre {
  const r: ReglageTitre = { taillePx: 16.5, espacementEm: 0 };
  const arrondi = (x: number) => Math.round(x * 1000) / 1000;
  for (let etape = 0; etape < 60 && !tient(r); etape++) {
    if (r.taillePx > 11.2) r.taillePx = arrondi(Math.max(11.2, r.taillePx - 0.4));
    else if (r.espacementEm > -0.04) r.espacementEm = arrondi(Math.max(-0.04, r.espacementEm - 0.005));
    else if (r.taillePx > 10) r.taillePx = arrondi(Math.max(10, r.taillePx - 0.3));
    else break;
  }
  return r;
}

/** Applies the fitting to a header title element (phones only). */
export function ajusterElementTitre(el: HTMLElement, telephone: boolean): void {
  if (!telephone) {
    el.style.fontSize = '';
    el.style.letterSpacing = '';
    return;
  }
  if (el.clientWidth < 40) return;
  const fixer = (r: ReglageTitre) => {
    el.style.fontSize = `${r.taillePx}px`;
    el.style.letterSpacing = r.espacementEm === 0 ? '0em' : `${r.espacementEm}em`;
  };
  fixer(ajusterTitre((r) => {
    fixer(r);
    return el.scrollWidth <= el.clientWidth;
  }));
}
