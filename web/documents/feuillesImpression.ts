// Sheets of the printable page for engines that cannot number pages in the page margin: the page
// is laid out once at print width, measured, then cut into sheets that each carry their footer.
import { hauteurUtileMm, largeurUtileMm } from './html';
import type { Orientation } from './orientation';
import { paginer, type PlagePage } from './pagination';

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

/** Row ranges of the sheets, as the preview cuts its pages: by measured height, the closing block never alone. */
export function feuillesImpression(m: MesuresImpression, orientation: Orientation): PlagePage[] {
  const hauteur = hauteurUtileMm(orientation) * PX_PAR_MM - m.enteteTableau - m.pied - 4;
  return paginer(m.lignes, { maxLignes: Infinity, disponible: hauteur, disponiblePremiere: hauteur - m.avantTableau, fin: m.fin });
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
