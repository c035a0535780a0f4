import { describe, expect, it } from 'vitest';
import { ajusterTitre, clavierOuvert, estTelephone, formatEcran } from './appareil';

it.each([
  [639, 800, false, true],
  [640, 800, false, false],
  [900, 400, true, true],
  [900, 400, false, false],
  [921, 400, true, false],
  [900, 501, true, false],
  [undefined, undefined, true, false],
])('%s×%s (coarse: %s) is a phone: %s', (l, h, grossier, attendu) => expect(estTelephone(l, h, grossier)).toBe(attendu));

it.each([
  [390, true, 'telephone'],
  [800, false, 'tablette'],
  [1023, false, 'tablette'],
  [1024, false, 'bureau'],
])('width %s → %s', (l, tel, format) => expect(formatEcran(l, tel)).toBe(format));

describe('on-screen keyboard', () => {
  const champ = (type: string) => Object.assign(document.createElement('input'), { type });
  it.each([
    ['a short visual viewport', 390, 500, 844, null, true],
    ['a focused text input', 390, 844, 844, champ('text'), true],
    ['a focused select', 390, 844, 844, document.createElement('select'), true],
    ['a focused checkbox', 390, 844, 844, champ('checkbox'), false],
    ['a focused range', 390, 844, 844, champ('range'), false],
    ['a wide viewport', 700, 300, 844, champ('text'), false],
  ])('%s', (_cas, l, vv, h, el, attendu) => expect(clavierOuvert(l, vv, h, el)).toBe(attendu));
});

describe('phone title fitting', () => {
  it('stops as soon as the text fits', () => {
    expect(ajusterTitre(() => true)).toEqual({ taillePx: 16.5, espacementEm: 0 });
    expect(ajusterTitre((r) => r.taillePx <= 13)).toEqual({ taillePx: 12.9, espacementEm: 0 });
    expect(ajusterTitre((r) => r.espacementEm <= -0.02)).toEqual({ taillePx: 11.2, espacementEm: -0.02 });
  });

  it('ends at 10 px and -0.04 em when nothing fits', () => {
    let appels = 0;
    expect(ajusterTitre(() => (appels++, false))).toEqual({ taillePx: 10, espacementEm: -0.04 });
    expect(appels).toBeLessThanOrEqual(61);
  });
});
