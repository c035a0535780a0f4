import { describe, expect, it } from 'vitest';
import { paginer, type OptionsPagination } from './pagination';

const rangs = (n: number, h: number) => Array<number>(n).fill(h);
const sans = { maxLignes: Infinity, disponible: Infinity, fin: 0 };

describe('pagination by row heights', () => {
  it.each<[string, number[], Partial<OptionsPagination>, [number, number][]]>([
    ['17 rows by count: 16 + 1 in portrait', rangs(17, 0), { maxLignes: 16 }, [[0, 16], [16, 17]]],
    ['17 rows by count: 10 + 7 in landscape', rangs(17, 0), { maxLignes: 10 }, [[0, 10], [10, 17]]],
    ['an empty table is one page', [], { maxLignes: 16, disponible: 500, fin: 200 }, [[0, 0]]],
    ['tall rows break before the cap', rangs(10, 60), { maxLignes: 16, disponible: 500, fin: 200 }, [[0, 8], [8, 10]]],
    ['mixed heights fill each page as far as they fit', [100, 300, 150, 50, 400, 10], { disponible: 500 }, [[0, 2], [2, 4], [4, 6]]],
    ['a row taller than a page stands alone and overflows', [100, 900, 100], { disponible: 500 }, [[0, 1], [1, 2], [2, 3]]],
    ['a row taller than a page, first of the table', [900, 100], { disponible: 500 }, [[0, 1], [1, 2]]],
    ['a block that fits stays under the last rows', rangs(4, 100), { disponible: 500, fin: 100 }, [[0, 4]]],
    ['a block that does not fit takes the last row with it', rangs(10, 45), { maxLignes: 10, disponible: 500, fin: 100 }, [[0, 9], [9, 10]]],
    ['the same after several full pages', rangs(25, 45), { maxLignes: 10, disponible: 500, fin: 300 }, [[0, 10], [10, 20], [20, 24], [24, 25]]],
    ['a lone last row keeps the block even when they overflow', [400, 400], { disponible: 500, fin: 200 }, [[0, 1], [1, 2]]],
    ['a last row too tall to share a page with the block keeps it', [50, 420], { disponible: 500, fin: 100 }, [[0, 2]]],
    ['a smaller first page (letterhead once)', rangs(12, 100), { disponible: 500, disponiblePremiere: 300 }, [[0, 3], [3, 8], [8, 12]]],
    ['an unknown (zero) height counts as nothing', [0, 0, 600], { disponible: 500 }, [[0, 2], [2, 3]]],
  ])('%s', (_nom, hauteurs, options, attendu) => {
    expect(paginer(hauteurs, { ...sans, ...options })).toEqual(attendu);
  });

  it('stays linear: a year of rows paginates in one pass', () => {
    const hauteurs = Array.from({ length: 36000 }, (_, i) => (i % 97 === 0 ? 58 : 29));
    const pages = paginer(hauteurs, { maxLignes: 16, disponible: 760, fin: 180 });
    expect(pages[0]).toEqual([0, 16]);
    // Every row on exactly one page, in order.
    expect(pages.every(([d, f], i) => f > d && (i === 0 || pages[i - 1][1] === d))).toBe(true);
    expect(pages.at(-1)![1]).toBe(36000);
  });
});
