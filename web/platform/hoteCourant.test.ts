import { afterEach, describe, expect, it, vi } from 'vitest';
import { hoteCourant, remplacerHote } from './hoteCourant';
import { hoteNavigateur } from './navigateur';

type Global = { __VELMOR_HOTE__?: unknown; Capacitor?: unknown };
const g = window as unknown as Global;

const pont = { invoke: vi.fn() };
const natif = (isNativePlatform: boolean, plugins: Record<string, unknown>) => ({ isNativePlatform: () => isNativePlatform, Plugins: plugins });

afterEach(() => {
  delete g.__VELMOR_HOTE__;
  delete g.Capacitor;
  remplacerHote(null);
  vi.restoreAllMocks();
});

describe('choosing the host', () => {
  it.each([
    ['desktop bridge', pont, undefined, 'bureau'],
    ['desktop bridge and Android plugin', pont, natif(true, { VelmorNative: {} }), 'bureau'],
    ['Android plugin', undefined, natif(true, { VelmorNative: {} }), 'android'],
    ['bridge without invoke', { invoke: 'non' }, undefined, 'navigateur'],
    ['native runtime in a web view that is not native', undefined, natif(false, { VelmorNative: {} }), 'navigateur'],
    ['native runtime without our plugin', undefined, natif(true, {}), 'navigateur'],
    ['nothing', undefined, undefined, 'navigateur'],
  ])('%s → %s', (_cas, hote, capacitor, genre) => {
    if (hote) g.__VELMOR_HOTE__ = hote;
    if (capacitor) g.Capacitor = capacitor;
    expect(hoteCourant().genre).toBe(genre);
  });

  it('chooses once, until a test puts another in place', () => {
    const premier = hoteCourant();
    expect(premier.genre).toBe('navigateur');
    g.__VELMOR_HOTE__ = pont;
    expect(hoteCourant()).toBe(premier);
    remplacerHote(null);
    expect(hoteCourant().genre).toBe('bureau');
    const essai = { ...hoteNavigateur, genre: 'android' as const };
    remplacerHote(essai);
    expect(hoteCourant()).toBe(essai);
  });
});

describe('what each host offers', () => {
  it.each([
    ['desktop', () => (g.__VELMOR_HOTE__ = pont), { partage: false, impression: false, rendu: false, serveur: true }],
    ['Android shell with every call', () => (g.Capacitor = natif(true, { VelmorNative: { shareFile: vi.fn(), renderPdfPages: vi.fn(), wifiServerStatus: vi.fn() } })), { partage: true, impression: true, rendu: true, serveur: true }],
    // The print service is asked even when missing, so that its absence is reported.
    ['Android shell with none', () => (g.Capacitor = natif(true, { VelmorNative: {} })), { partage: false, impression: true, rendu: false, serveur: false }],
    ['browser', () => undefined, { partage: false, impression: false, rendu: false, serveur: false }],
  ])('%s', (_cas, installer, attendu) => {
    installer();
    const h = hoteCourant();
    expect({ partage: !!h.partagerFichier, impression: !!h.imprimerPdf, rendu: !!h.rendrePagesPdf, serveur: !!h.serveurWifi }).toEqual(attendu);
  });
});
