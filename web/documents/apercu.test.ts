import { describe, expect, it } from 'vitest';
import { paginer, pourcentage, zoomAjuste, zoomPas } from './apercu';

describe('preview zoom', () => {
  it('six zoom-ins from 100 % give 172 %; zooming out from 25 % stops at 20 %', () => {
    let z = 1;
    for (let i = 0; i < 6; i++) z = zoomPas(z, 1);
    expect(pourcentage(z)).toBe('172 %');
    expect(zoomPas(zoomPas(0.25, -1), -1)).toBe(0.2);
    expect(zoomPas(1.95, 1)).toBe(2);
  });

  it.each([
    ['width', { largeur: 600, hauteur: 500 }, { largeur: 794, hauteur: 1123 }, 0.7305],
    ['width', { largeur: 2000, hauteur: 500 }, { largeur: 794, hauteur: 1123 }, 1],
    ['page', { largeur: 1000, hauteur: 600 }, { largeur: 794, hauteur: 1123 }, 0.5165],
    ['page', { largeur: 100, hauteur: 100 }, { largeur: 1123, hauteur: 794 }, 0.2137],
    ['manual', { largeur: 600, hauteur: 500 }, { largeur: 794, hauteur: 1123 }, null],
  ] as const)('%s fit', (mode, scene, feuille, attendu) => {
    expect(zoomAjuste(mode, scene, feuille)).toBe(attendu);
  });
});

describe('preview pages', () => {
  const pages = (n: number, max: number, hauteur = 0, dispo = Infinity, fin = 0) =>
    paginer(Array(n).fill(hauteur), max, dispo, fin).pages;

  it('17 rows make 16 + 1 in portrait and 10 + 7 in landscape; an empty list one page', () => {
    expect(pages(17, 16)).toEqual([[0, 16], [16, 17]]);
    expect(pages(17, 10)).toEqual([[0, 10], [10, 17]]);
    expect(pages(0, 16)).toEqual([[0, 0]]);
  });

  it('breaks earlier when measured rows are tall, and moves totals and signature to a further page', () => {
    // 60 px rows and 500 px for them: 8 fit, and the 200 px end block fits under the last 2.
    expect(pages(10, 16, 60, 500, 200)).toEqual([[0, 8], [8, 10]]);
    // Ten rows fill the page: the end block gets a page of its own.
    expect(pages(10, 10, 45, 500, 100)).toEqual([[0, 10], [10, 10]]);
  });
});
