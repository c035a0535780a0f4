import { describe, expect, it } from 'vitest';
import { hauteursLignes, largeursColonnes, lignesTexte, mesureurParCaracteres } from './mesureLignes';

// Every character 10 px wide: widths are easy to reason about.
const dix = (t: string) => t.length * 10;

describe('row heights from text widths', () => {
  it.each([
    ['', 100, 1],
    ['court', 100, 1],
    ['exactement', 100, 1],
    ['deux mots longs', 100, 2],
    ['Poisson braisé bien pimenté', 100, 4],
    // A word longer than the line is cut where the line ends.
    ['ABCDEFGHIJKLMNOPQRSTUVWXY', 100, 3],
    ['ab ABCDEFGHIJKLMNOPQRSTUVWXY cd', 100, 4],
  ])('%j in %d px takes %d line(s)', (texte, largeur, attendu) => {
    expect(lignesTexte(texte, largeur, dix)).toBe(attendu);
  });

  it('takes the tallest cell of each row, with its own padding and the borders', () => {
    const lignes = [
      ['TAB-1', 'Client de passage'],
      ['TAB-2', 'Maman Poto-Poto et toute sa famille du dimanche'],
    ];
    const h = hauteursLignes(lignes, [{ largeur: 100, mesurer: dix }, { largeur: 200, mesurer: dix }], {
      hauteurLigne: 16,
      padding: (i, j) => (i === 0 && j === 0 ? 40 : 20),
      bordure: 1,
    });
    // Row 0: the first cell's 40 px padding wins over the second's single line; row 1 wraps on 3 lines.
    expect(h).toEqual([16 + 40 + 1, 3 * 16 + 20 + 1]);
  });

  it('fills the table width by content shares, or by the given percentages', () => {
    const lignes = Array.from({ length: 50 }, (_, i) => ['TAB-0001', i === 7 ? 'une note bien trop longue pour la colonne' : 'Client']);
    const w = largeursColonnes(['N°', 'Client'], lignes, 600, { mesurerEntete: dix, mesurer: dix, marge: 20 });
    expect(w[0] + w[1]).toBeCloseTo(600, 0);
    // The one long note does not widen its column: the 90th percentile of the cells counts.
    expect(w).toEqual([333.33, 266.66]);
    expect(largeursColonnes(['a', 'b'], lignes, 600, { pourcentages: ['25%', '75%'], mesurerEntete: dix, mesurer: dix, marge: 0 })).toEqual([150, 450]);
  });
});

describe('widths by characters', () => {
  it('adds up each character measured once', () => {
    const mesures: string[] = [];
    const m = mesureurParCaracteres((c) => (mesures.push(c), c === 'W' ? 12 : 6));
    expect(m('WaW')).toBe(30);
    expect(m('aWa')).toBe(24);
    expect(mesures).toEqual(['W', 'a']);
  });
});
