import { describe, expect, it } from 'vitest';
import { feuillesImpression, type MesuresImpression } from './feuillesImpression';

// A portrait sheet leaves 273 mm ≈ 1032 px: with a 28 px header row and a 32 px footer, 968 px of rows.
const m = (lignes: number[], o: Partial<MesuresImpression> = {}): MesuresImpression => ({
  avantTableau: 0, enteteTableau: 28, pied: 32, fin: 0, lignes, ...o,
});
const fois = (n: number, h: number) => Array<number>(n).fill(h);

describe('sheets of the printable page', () => {
  it.each([
    ['rows that fit one sheet', m(fois(30, 30)), [[0, 30]]],
    ['the letterhead leaves less room on the first sheet', m(fois(40, 30), { avantTableau: 300 }), [[0, 22], [22, 40]]],
    ['totals and signature never alone: the last row goes with them', m(fois(32, 30), { fin: 100 }), [[0, 31], [31, 32]]],
    ['a row taller than a sheet gets its own', m([30, 2000, 30]), [[0, 1], [1, 2], [2, 3]]],
    ['an empty list is one sheet', m([]), [[0, 0]]],
  ])('%s', (_nom, mesures, attendu) => expect(feuillesImpression(mesures, 'portrait')).toEqual(attendu));
});
