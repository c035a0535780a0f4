// Sheets of the printable page for engines that cannot number pages in the page margin: the page
// is laid out once at print width, measured, then cut into sheets that each carry their footer.
import { hauteurUtileMm, largeurUtileMm, type PageImprimee } from './html';
import type { Orientation } from './orientation';

const PX_PAR_MM = 96 / 25.4;

export interface MesuresImpression {
  /** Height above the table on the first sheet (stripe, letterhead, title). */
  avantTableau: number;
  enteteTableau: number;
  lignes: readonly number[];
  /** Totals row and signature block, kept under the last row. */
  fin: number;
  pied: number;
}

/** Row ranges of the sheets: rows in order, as many as fit; the closing block never alone. */
export function feuillesImpression(m: MesuresImpression, orientation: Orientation): PageImprimee[] {
  const hauteur = hauteurUtileMm(orientation) * PX_PAR_MM - m.enteteTableau - m.pied - 4;
  const place = (page: number) => (page === 0 ? hauteur - m.avantTableau : hauteur);
  const feuilles: [number, number][] = [];
  let debut = 0;
  let utilise = 0;
  m.lignes.forEach((h, i) => {
    if (i > debut && utilise + h > place(feuilles.length)) {
      feuilles.push([debut, i]);
      debut = i;
      utilise = 0;
    }
    utilise += h;
  });
  feuilles.push([debut, m.lignes.length]);
  const derniere = feuilles.length - 1;
  const [d, f] = feuilles[derniere];
  // The totals and the signature go to a new sheet with the last row, never alone.
  if (utilise + m.fin > place(derniere) && f - d >= 2) {
    feuilles[derniere] = [d, f - 1];
    feuilles.push([f - 1, f]);
  }
  return feuilles;
}

/** Whether the engine draws page-margin boxes (where the page numbers go): it keeps them when parsing. */
export function margesDePage(doc: Document): boolean {
  try {
    const style = doc.createElement('style');
    style.textContent = '@page{@bottom-right{content:"1"}}';
    doc.head.appendChild(style);
    const regle = style.sheet?.cssRules[0] as (CSSRule & { cssRules?: CSSRuleList }) | undefined;
    style.remove();
    return (regle?.cssRules?.length ?? 0) > 0;
  } catch {
    return false;
  }
}

const hauteur = (el: Element | null | undefined) => el?.getBoundingClientRect().height ?? 0;

/** Measures the flowing page, laid out in a frame at the print width. */
export function mesurerImpression(doc: Document): MesuresImpression | null {
  const table = doc.querySelector('table');
  if (!table || !table.tBodies[0]) return null;
  const rangees = [...table.tBodies[0].rows];
  const totaux = rangees.find((r) => r.classList.contains('totaux'));
  const signature = doc.querySelector('.signature-bloc');
  return {
    avantTableau: table.getBoundingClientRect().top - doc.body.getBoundingClientRect().top,
    enteteTableau: hauteur(table.tHead),
    lignes: rangees.filter((r) => r !== totaux).map(hauteur),
    fin: hauteur(totaux) + (signature ? hauteur(signature) + 24 : 0),
    pied: hauteur(doc.querySelector('.pied')) + 20,
  };
}

/** The frame's width while measuring: the printed width of the sheet. */
export const largeurImpression = (orientation: Orientation) => `${largeurUtileMm(orientation)}mm`;
