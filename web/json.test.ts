import { describe, expect, it } from 'vitest';
import { morceauxJsonIndente } from './json';

describe('indented JSON in pieces', () => {
  const paquet = {
    version_format: 1,
    vide: {},
    tables: { a: [{ id: 'x', n: 1, l: [1, [2]], o: { p: 'é' } }, { id: 'y', u: undefined }], b: [] },
    trous: [undefined, null, () => 1],
    absent: undefined,
    date: new Date(0),
  };
  it.each([0, 1, 2, 3, 6])('at depth %d reads exactly as JSON.stringify(x, null, 2)', (profondeur) => {
    expect([...morceauxJsonIndente(paquet, profondeur)].join('')).toBe(JSON.stringify(paquet, null, 2));
  });

  it('writes each record of a list as its own piece', () => {
    const morceaux = [...morceauxJsonIndente({ tables: { a: [{ id: 1 }, { id: 2 }] } }, 3)];
    expect(morceaux.filter((m) => m.includes('"id"'))).toHaveLength(2);
  });
});
