import { describe, expect, it } from 'vitest';
import { pourcentage, zoomAjuste, zoomPas } from './apercu';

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
