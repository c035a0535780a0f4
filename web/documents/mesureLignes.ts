// Row heights of a drawn table without drawing its rows: column widths fixed once from the content,
// then each cell's wrapped lines counted from text widths. Linear in the cells, with the widths of
// repeated texts remembered, so a year of records is measured in one pass instead of laid out.

/** Width in pixels of a text in one column's font. */
export type Mesureur = (texte: string) => number;

/** Lines a cell's text takes in `largeur` pixels: breaks at spaces, and inside a word longer than a line. */
export function lignesTexte(texte: string, largeur: number, mesurer: Mesureur): number {
  const t = texte.trim();
  if (t === '' || largeur <= 0 || mesurer(t) <= largeur) return 1;
  const espace = mesurer(' ');
  let lignes = 1;
  let x = 0;
  for (const mot of t.split(/\s+/)) {
    const w = mesurer(mot);
    if (x > 0 && x + espace + w <= largeur) {
      x += espace + w;
      continue;
    }
    if (x > 0) lignes++;
    // A word wider than the line is cut where the line ends.
    const coupes = Math.max(0, Math.ceil(w / largeur) - 1);
    lignes += coupes;
    x = w - coupes * largeur;
  }
  return lignes;
}

export interface ColonneMesuree {
  /** Width of the text box of the column's cells (cell width less its side paddings). */
  largeur: number;
  mesurer: Mesureur;
}

/**
 * A text's width as the sum of its characters' widths, each measured once: a year of cells costs
 * a few hundred measures instead of one per distinct text. Kerning only narrows a text, so the sum
 * errs towards an extra line, never towards a row drawn taller than counted.
 */
export function mesureurParCaracteres(mesurerCaractere: Mesureur): Mesureur {
  const connus = new Float64Array(65536).fill(-1);
  return (t) => {
    let w = 0;
    for (let i = 0; i < t.length; i++) {
      const c = t.charCodeAt(i);
      let x = connus[c];
      if (x < 0) connus[c] = x = mesurerCaractere(t[i]);
      w += x;
    }
    return w;
  };
}

/**
 * Pixel widths of the columns so that they fill `total`: the given percentages when there is one per
 * column, else shares by content (the longest header word, and the widest of a sample of cells, the
 * 90th percentile so one long note does not take the page), each with its side paddings.
 */
export function largeursColonnes(
  entetes: readonly string[],
  lignes: readonly (readonly string[])[],
  total: number,
  o: { pourcentages?: readonly string[]; mesurerEntete: Mesureur; mesurer: Mesureur; marge: number; echantillon?: number },
): number[] {
  const n = entetes.length;
  if (n === 0) return [];
  const lus = o.pourcentages?.length === n ? o.pourcentages.map((p) => parseFloat(p)) : null;
  let parts: number[];
  if (lus && lus.every((x) => Number.isFinite(x) && x > 0)) parts = lus;
  else {
    const pas = Math.max(1, Math.ceil(lignes.length / (o.echantillon ?? 400)));
    parts = entetes.map((e, j) => {
      const mots = Math.max(0, ...e.split(/\s+/).map(o.mesurerEntete));
      const largeurs: number[] = [];
      for (let i = 0; i < lignes.length; i += pas) largeurs.push(o.mesurer(lignes[i][j] ?? ''));
      largeurs.sort((a, b) => a - b);
      const contenu = largeurs.length ? largeurs[Math.floor(largeurs.length * 0.9)] : 0;
      return Math.max(mots, contenu, 24) + o.marge;
    });
  }
  const somme = parts.reduce((a, b) => a + b, 0);
  return parts.map((p) => Math.floor((total * p * 100) / somme) / 100);
}

/**
 * Height of every row: the tallest cell's lines times the line height plus its vertical paddings,
 * plus what the borders add. `padding(i, j)` is the vertical padding (top + bottom) of a cell.
 */
export function hauteursLignes(
  lignes: readonly (readonly string[])[],
  colonnes: readonly ColonneMesuree[],
  o: { hauteurLigne: number; padding: (i: number, j: number) => number; bordure: number },
): number[] {
  const memoire = colonnes.map(() => new Map<string, number>());
  const hauteurs = new Array<number>(lignes.length);
  for (let i = 0; i < lignes.length; i++) {
    let h = 0;
    for (let j = 0; j < colonnes.length; j++) {
      const texte = lignes[i][j] ?? '';
      let n = memoire[j].get(texte);
      if (n === undefined) memoire[j].set(texte, (n = lignesTexte(texte, colonnes[j].largeur, colonnes[j].mesurer)));
      h = Math.max(h, n * o.hauteurLigne + o.padding(i, j));
    }
    hauteurs[i] = h + o.bordure;
  }
  return hauteurs;
}
