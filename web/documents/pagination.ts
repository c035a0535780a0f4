// Page breaks of a table from its row heights: shared by the A4 preview and the printable page.
// Pure and linear in the number of rows, so a year of records paginates in a few milliseconds.

/** Rows [debut, fin) of one page. */
export type PlagePage = readonly [debut: number, fin: number];

export interface OptionsPagination {
  /** Most body rows on one page (Infinity: no cap). */
  maxLignes: number;
  /** Height left for body rows on every page after the first (Infinity: heights ignored). */
  disponible: number;
  /** Height left for body rows on the first page, when it differs (a letterhead printed once). */
  disponiblePremiere?: number;
  /** Height of the closing block (totals, signature) drawn under the last row. */
  fin: number;
}

/**
 * Pages of a table: rows in order, each page holding at most `maxLignes` rows and no more height
 * than it has room for; a row taller than a page gets a page of its own (it overflows, nothing is
 * cut). The closing block never stands alone on the last page: when it does not fit under the last
 * rows, the last row moves to a new page with it; when that row and the block do not fit together
 * either, or the row is alone on its page, the block stays under it and that page overflows.
 * An empty table gives one page (the block alone, since there is nothing to keep it with).
 */
export function paginer(hauteurs: readonly number[], o: OptionsPagination): PlagePage[] {
  const place = (page: number) => (page === 0 ? (o.disponiblePremiere ?? o.disponible) : o.disponible);
  const pages: [number, number][] = [];
  let debut = 0;
  let utilise = 0;
  for (let i = 0; i < hauteurs.length; i++) {
    const h = Math.max(0, hauteurs[i] || 0);
    if (i > debut && (i - debut >= o.maxLignes || utilise + h > place(pages.length))) {
      pages.push([debut, i]);
      debut = i;
      utilise = 0;
    }
    utilise += h;
  }
  pages.push([debut, hauteurs.length]);

  const fin = Math.max(0, o.fin || 0);
  const derniere = pages.length - 1;
  if (utilise + fin <= place(derniere) || hauteurs.length === 0) return pages;
  // The last row moves to a fresh page with the block, when a row stays behind and the two fit.
  const [d, f] = pages[derniere];
  if (f - d < 2 || Math.max(0, hauteurs[f - 1] || 0) + fin > place(derniere + 1)) return pages;
  pages[derniere] = [d, f - 1];
  pages.push([f - 1, f]);
  return pages;
}
