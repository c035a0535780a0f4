// The PDF page description (pdfmake's declarative format) built from a document description.
// Pure: it runs inside the PDF worker and in unit tests without pdfmake.
import { texteOuVide } from '../texte';
import type { AlignementResolu, Densite } from './alignement';
import { ALIGNEMENT_GAUCHE, geometrie, type DescriptionDocument, type DescriptionRapport } from './description';
import { blocSignature, enTete } from './enTete';
import type { Orientation } from './orientation';

export const COULEURS = {
  marine: '#1D3F91',
  or: '#E8A808',
  texte: '#111318',
  mentions: '#334155',
  lieu: '#475569',
  pied: '#5A6070',
  note: '#64748B',
  cadre: '#64748B',
  grille: '#94A3B8',
  zebre: '#F8FAFC',
  totaux: '#E4E7EC',
  blanc: '#FFFFFF',
} as const;

const PADDING_PT: Readonly<Record<Densite, { h: number; v: number }>> = {
  compact: { h: 3.5, v: 3 },
  normal: { h: 5, v: 4.8 },
  confort: { h: 7.5, v: 7.2 },
};

/** Cell padding by density; portrait is half a point tighter horizontally, never under 3.5. */
export function paddingPdf(densite: Densite, orientation: Orientation): { h: number; v: number } {
  const p = PADDING_PT[densite];
  return { h: orientation === 'portrait' ? Math.max(3.5, p.h - 0.5) : p.h, v: p.v };
}

export function taillePoliceTableau(n: number, orientation: Orientation): number {
  const colonnes = Math.max(1, n);
  if (orientation === 'landscape') return colonnes >= 8 ? 8 : 8.5;
  return colonnes >= 6 ? 8.2 : 9;
}

/** Extra room above and below a cell's text that places it vertically, as [top, bottom]. */
export function margeVerticale(a: Pick<AlignementResolu, 'v' | 'pad'>): [number, number] {
  const c = a.pad === 'confort' ? 4 : a.pad === 'compact' ? 1.5 : 2.5;
  if (a.v === 'top') return [0, 2 * c];
  if (a.v === 'bottom') return [2 * c, 0];
  return a.pad === 'confort' ? [c, c] : [0, 0];
}

const EPAISSEUR_BORD = 0.9;
const EPAISSEUR_INTERIEUR = 0.65;

/**
 * Content widths of the columns so that, with paddings and grid lines, the table spans exactly the
 * usable width: the requested percentages when there is one per header, else equal shares.
 */
export function largeursTableau(n: number, largeursColonnes: readonly string[] | undefined, utile: number, paddingH: number): number[] {
  const lignes = 2 * EPAISSEUR_BORD + Math.max(0, n - 1) * EPAISSEUR_INTERIEUR;
  const contenu = utile - lignes - n * 2 * paddingH;
  let parts = Array.from({ length: n }, () => 1);
  if (largeursColonnes && largeursColonnes.length === n) {
    const lues = largeursColonnes.map((l) => parseFloat(l));
    if (lues.every((x) => Number.isFinite(x) && x > 0)) parts = lues;
  }
  const somme = parts.reduce((a, b) => a + b, 0);
  // Floor to a hundredth so rounding never pushes the table past the margin.
  return parts.map((p) => Math.floor(((contenu * p) / somme) * 100) / 100);
}

/** Roboto has no narrow no-break space: it would print a box and swallow the spaces around it. */
export function textePdf(v: unknown): string {
  return texteOuVide(v).replace(/\u202F/g, '\u00A0');
}

type Noeud = Record<string, unknown>;

function entete(d: Pick<DescriptionDocument, 'structure' | 'reference' | 'dateDocument' | 'titre'>, utile: number): Noeud[] {
  const e = enTete(d);
  const gauche = [e.organisme, ...e.niveaux].map(textePdf).filter((l) => l.trim() !== '');
  const droite = e.mentions.map(textePdf);
  const bleu = Math.round(utile * 0.74);
  return [
    {
      canvas: [
        { type: 'rect', x: 0, y: 0, w: bleu, h: 5, color: COULEURS.marine },
        { type: 'rect', x: bleu, y: 0, w: utile - bleu, h: 5, color: COULEURS.or },
      ],
      margin: [0, 0, 0, 10],
    },
    {
      columns: [
        { width: '*', stack: gauche.map((text) => ({ text })), fontSize: 9.5, bold: true, color: COULEURS.marine },
        e.logo
          ? { width: 108, image: e.logo, fit: [96, 54], alignment: 'center' }
          : { width: 108, text: '' },
        { width: '*', stack: droite.map((text) => ({ text })), fontSize: 8.5, color: COULEURS.mentions, alignment: 'right' },
      ],
      columnGap: 10,
      margin: [0, 0, 0, 10],
    },
    {
      canvas: [
        { type: 'line', x1: 0, y1: 0.75, x2: utile, y2: 0.75, lineWidth: 1.5, lineColor: COULEURS.marine },
        { type: 'line', x1: 0, y1: 4.9, x2: utile, y2: 4.9, lineWidth: 0.8, lineColor: COULEURS.or },
      ],
      margin: [0, 0, 0, 14],
    },
    {
      text: textePdf(d.titre).toLocaleUpperCase('fr'),
      alignment: 'center',
      fontSize: 13.5,
      bold: true,
      color: COULEURS.texte,
      margin: [0, 0, 0, 12],
    },
  ];
}

function tableau(d: DescriptionDocument, orientation: Orientation, utile: number): Noeud {
  const n = Math.max(1, d.entetes.length);
  const taille = taillePoliceTableau(n, orientation);
  const pad = paddingPdf(d.densiteTableau ?? 'normal', orientation);
  const aligner = (j: number, a: AlignementResolu | undefined) => a?.h ?? d.alignements?.[j] ?? 'left';
  const cellule = (texte: string, j: number, a: AlignementResolu | undefined) => {
    const [haut, bas] = a ? margeVerticale(a) : [0, 0];
    return { text: textePdf(texte), alignment: aligner(j, a), margin: [0, haut, 0, bas] };
  };
  const tete = d.entetes.map((t, j) => {
    const a = d.alignementsEntetes?.[j];
    return { ...cellule(t, j, a ?? { ...ALIGNEMENT_GAUCHE, h: d.alignements?.[j] ?? 'left' }), bold: true, color: COULEURS.blanc, fillColor: COULEURS.marine };
  });
  const corps = d.lignes.map((ligne, i) =>
    d.entetes.map((_, j) => ({
      ...cellule(texteOuVide(ligne[j]), j, d.alignementsCellules?.[i]?.[j]),
      ...(i % 2 === 1 ? { fillColor: COULEURS.zebre } : {}),
    })),
  );
  const body: Noeud[][] = [tete, ...corps];
  if (d.ligneTotaux && d.ligneTotaux.length > 0) {
    body.push(
      d.entetes.map((_, j) => ({
        text: textePdf(d.ligneTotaux![j]),
        alignment: d.alignements?.[j] ?? 'left',
        bold: true,
        fillColor: COULEURS.totaux,
        margin: [0, 0, 0, 0],
      })),
    );
  }
  const bord = (i: number, fin: number) => i === 0 || i === fin;
  return {
    table: {
      headerRows: 1,
      // Rows stay whole when they fit on a page; pdfmake lets a taller row break rather than lose text.
      dontBreakRows: true,
      widths: largeursTableau(d.entetes.length, d.largeursColonnes, utile, pad.h),
      body,
    },
    fontSize: taille,
    layout: {
      hLineWidth: (i: number, node: { table: { body: unknown[] } }) =>
        bord(i, node.table.body.length) || i === 1 ? EPAISSEUR_BORD : EPAISSEUR_INTERIEUR,
      vLineWidth: (i: number, node: { table: { widths: unknown[] } }) =>
        bord(i, node.table.widths.length) ? EPAISSEUR_BORD : EPAISSEUR_INTERIEUR,
      hLineColor: (i: number, node: { table: { body: unknown[] } }) =>
        bord(i, node.table.body.length) ? COULEURS.cadre : COULEURS.grille,
      vLineColor: (i: number, node: { table: { widths: unknown[] } }) =>
        bord(i, node.table.widths.length) ? COULEURS.cadre : COULEURS.grille,
      paddingLeft: () => pad.h,
      paddingRight: () => pad.h,
      paddingTop: () => pad.v,
      paddingBottom: () => pad.v,
    },
  };
}

function signature(d: Pick<DescriptionDocument, 'structure' | 'dateDocument'>): Noeud {
  const b = blocSignature(d);
  const contenu: Noeud[] = [
    { text: textePdf(b.lieuDate), fontSize: 8.5, color: COULEURS.lieu, margin: [0, 0, 0, 5] },
    { text: textePdf(b.fonction), fontSize: 10, bold: true, margin: [0, 0, 0, 8] },
  ];
  if (b.signature || b.cachet) {
    const images: Noeud[] = [];
    if (b.signature) images.push({ width: 'auto', image: b.signature, fit: [105, 64] });
    if (b.cachet) images.push({ width: 'auto', image: b.cachet, fit: [72, 72] });
    contenu.push({
      columns: [{ width: '*', text: '' }, ...images, { width: '*', text: '' }],
      columnGap: 8,
      margin: [0, 2, 0, 6],
    });
    contenu.push({ text: b.mention, fontSize: 7, italics: true, color: COULEURS.note, margin: [0, 0, 0, 4] });
  } else {
    contenu.push({ text: b.mention, fontSize: 8, color: COULEURS.pied, margin: [0, 18, 0, 32] });
  }
  if (b.nom) contenu.push({ text: textePdf(b.nom), fontSize: 10, bold: true, color: COULEURS.marine });
  return {
    unbreakable: true,
    margin: [0, 22, 0, 0],
    columns: [{ width: '*', text: '' }, { width: 240, stack: contenu, alignment: 'center' }],
  };
}

export function piedDePage(orientation: Orientation, page: number, pages: number): string {
  return `${orientation === 'landscape' ? 'A4 Paysage' : 'A4 Portrait'} · Page ${page} sur ${pages}`;
}

/** The A4 page around a content: margins, numbered footer, default text style. */
function page(orientation: Orientation, titre: string, contenu: Noeud[], famille: string): Noeud {
  const g = geometrie(orientation);
  return {
    pageSize: 'A4',
    pageOrientation: orientation,
    pageMargins: [g.margePt, 28, g.margePt, 42],
    info: { title: textePdf(titre) },
    content: contenu,
    footer: (page: number, pages: number) => ({
      columns: [
        { width: '*', text: '' },
        { width: 'auto', text: piedDePage(orientation, page, pages), alignment: 'right' },
      ],
      margin: [g.margePt, 8, g.margePt, 0],
      fontSize: 7.5,
      color: COULEURS.pied,
    }),
    defaultStyle: { font: famille, fontSize: g.taillePolicePt, color: COULEURS.texte },
  };
}

export const ID_DERNIERE_LIGNE = 'velmor-derniere-ligne';
export const ID_SIGNATURE = 'velmor-signature';

/**
 * The last table and the signature. Laid out once, pdfmake may leave the signature alone on the
 * last page (or with the totals only): then (`finGroupee`) the last row, the totals and the signature start that page
 * together under a repeated header, and the rows before close the previous one.
 */
function finDocument(d: DescriptionDocument, orientation: Orientation, utile: number, finGroupee: boolean): Noeud[] {
  if (!d.signable) return [tableau(d, orientation, utile)];
  if (!finGroupee || d.lignes.length < 2) {
    const t = tableau(d, orientation, utile);
    // The last record's first cell (after the header row): where the signature must not part from.
    const corps = (t.table as { body: Noeud[][] }).body;
    if (d.lignes.length > 0) corps[d.lignes.length][0] = { ...corps[d.lignes.length][0], id: ID_DERNIERE_LIGNE };
    return [t, { ...signature(d), id: ID_SIGNATURE }];
  }
  const n = d.lignes.length - 1;
  const avant = { ...d, lignes: d.lignes.slice(0, n), alignementsCellules: d.alignementsCellules?.slice(0, n), ligneTotaux: undefined };
  const fin = { ...d, lignes: d.lignes.slice(n), alignementsCellules: d.alignementsCellules?.slice(n) };
  return [
    tableau(avant, orientation, utile),
    { stack: [tableau(fin, orientation, utile), signature(d)], unbreakable: true, pageBreak: 'before' },
  ];
}

/** pdfmake's page description; `famille` is the font family the loader chose. */
export function definitionPdf(d: DescriptionDocument, famille = 'Roboto', finGroupee = false): Noeud {
  const orientation = d.orientation ?? 'portrait';
  const utile = geometrie(orientation).largeurUtilePt;
  const contenu: Noeud[] = [...entete(d, utile), ...finDocument(d, orientation, utile, finGroupee)];
  return page(orientation, d.titre, contenu, famille);
}

/**
 * Watches a layout for a signature pushed alone onto a page of its own; the answer is read after
 * the document is built. Given to pdfmake as `pageBreakBefore`, it never adds a break itself.
 */
export function observateurSignature(): { pageBreakBefore: (n: { id?: string; pageNumbers?: number[] }) => boolean; seule: () => boolean } {
  let derniereLigne = 0;
  let signature = 0;
  return {
    pageBreakBefore(n) {
      const pages = n.pageNumbers ?? [];
      if (n.id === ID_DERNIERE_LIGNE) derniereLigne = Math.max(...pages);
      if (n.id === ID_SIGNATURE) signature = Math.min(...pages);
      return false;
    },
    seule: () => derniereLigne > 0 && signature > derniereLigne,
  };
}

/** A report: the same letterhead, footer and signature, with one titled table per section. */
export function definitionRapportPdf(r: DescriptionRapport, famille = 'Roboto', finGroupee = false): Noeud {
  const orientation = r.orientation ?? 'portrait';
  const utile = geometrie(orientation).largeurUtilePt;
  const contenu: Noeud[] = entete(r, utile);
  r.sections.forEach((s, i) => {
    const titre = { text: textePdf(s.titre), fontSize: 10.5, bold: true, color: COULEURS.marine, margin: [0, 10, 0, 5] };
    const derniere = i === r.sections.length - 1;
    if (s.lignes.length === 0) {
      // The heading stays with what follows it (and with the signature after the last section).
      const bloc = [titre, { text: textePdf(s.vide ?? ''), italics: true, color: COULEURS.pied }];
      contenu.push({ stack: derniere && r.signable ? [...bloc, signature(r)] : bloc, unbreakable: true });
      return;
    }
    const d = { ...r, ...s, densiteTableau: r.densiteTableau ?? 'normal', signable: derniere && r.signable };
    contenu.push(titre, ...finDocument(d, orientation, utile, finGroupee));
  });
  if (r.signable && r.sections.length === 0) contenu.push(signature(r));
  return page(orientation, r.titre, contenu, famille);
}
