import { afterEach, describe, expect, it, vi } from 'vitest';
import { base64EnMorceaux, base64EnOctets, enregistrerFichier, morceauxEnBase64, nomDossierApp, octetsEnBase64, texteEnBase64 } from './fichiers';
import { remplacerHote } from './hoteCourant';

type Global = { __VELMOR_HOTE__?: unknown; Capacitor?: unknown };
const g = window as unknown as Global;

describe('Base64 of a text', () => {
  it.each([['déjà vu ; "ok"\r\n'], ['a'.repeat(70000) + 'é'], ['']])('round-trips UTF-8 (%#)', (t) => {
    expect(new TextDecoder().decode(base64EnOctets(texteEnBase64(t)))).toBe(t);
  });
  it('matches standard Base64', () => expect(texteEnBase64('é')).toBe('w6k='));
  it('gives the same Base64 from pieces, accents split across slice edges, pausing on long texts', async () => {
    const pieces = ['é', 'ab', 'x'.repeat(70000), 'déjà', '€'.repeat(300000), ''];
    const pause = vi.fn(() => Promise.resolve());
    expect(await morceauxEnBase64(pieces, pause)).toBe(texteEnBase64(pieces.join('')));
    expect(pause).toHaveBeenCalled();
  });
  it('decodes a large content in slices to the same bytes', async () => {
    const octets = new Uint8Array(3 * (1 << 20) + 7).map((_, i) => (i * 31) % 256);
    const morceaux = await base64EnMorceaux(octetsEnBase64(octets));
    expect(morceaux.length).toBeGreaterThan(1);
    const recolle = new Uint8Array(octets.length);
    let n = 0;
    for (const m of morceaux) (recolle.set(m, n), (n += m.length));
    expect(n).toBe(octets.length);
    expect(octetsEnBase64(recolle) === octetsEnBase64(octets)).toBe(true);
  });
});

describe('application folder name', () => {
  it.each([
    ['VELMOR Kadro Pro', 'VELMOR Kadro Pro'],
    ['Éléphant à Brazzaville', 'Elephant a Brazzaville'],
    [' a/b:c*_-x ', 'abc_-x'],
    ['!!!', 'VELMOR'],
  ])('%j → %j', (n, d) => expect(nomDossierApp(n)).toBe(d));
});

// Each case installs its host before the first save, which chooses it.
describe('saving a file', () => {
  afterEach(() => {
    delete g.__VELMOR_HOTE__;
    delete g.Capacitor;
    remplacerHote(null);
    vi.restoreAllMocks();
    vi.useRealTimers();
  });

  it('uses the desktop host and reports its path', async () => {
    const invoke = vi.fn(async () => '/home/u/Documents/VELMOR Kadro Pro/a.csv');
    g.__VELMOR_HOTE__ = Object.freeze({ invoke });
    expect(await enregistrerFichier('a.csv', 'text/csv;charset=utf-8', 'QQ==')).toEqual({
      ok: true, chemin: '/home/u/Documents/VELMOR Kadro Pro/a.csv',
      message: 'Fichier enregistré dans : /home/u/Documents/VELMOR Kadro Pro/a.csv',
    });
    expect(invoke).toHaveBeenCalledWith('enregistrer_fichier_local', {
      dossierApp: 'VELMOR Kadro Pro', nomFichier: 'a.csv', contenuBase64: 'QQ==', ouvrirApres: false,
    });
  });

  it('reports a failing host without trying anything else', async () => {
    g.__VELMOR_HOTE__ = { invoke: vi.fn(async () => { throw new Error('Accès refusé'); }) };
    const saveFile = vi.fn();
    g.Capacitor = { isNativePlatform: () => true, Plugins: { VelmorNative: { saveFile } } };
    const url = vi.fn();
    URL.createObjectURL = url;
    expect(await enregistrerFichier('a.csv', 'text/csv', 'QQ==')).toEqual({
      ok: false, message: "Échec d'enregistrement Windows : Accès refusé",
    });
    expect(saveFile).not.toHaveBeenCalled();
    expect(url).not.toHaveBeenCalled();
  });

  it.each([
    [async () => ({ path: '/sdcard/Documents/a.pdf' }), { ok: true, chemin: '/sdcard/Documents/a.pdf', message: 'Fichier enregistré dans : /sdcard/Documents/a.pdf' }],
    [async () => { throw 'stockage plein'; }, { ok: false, message: "Échec d'enregistrement Android : stockage plein" }],
  ])('uses the Android plugin (%#)', async (impl, attendu) => {
    const saveFile = vi.fn(impl);
    g.Capacitor = { isNativePlatform: () => true, Plugins: { VelmorNative: { saveFile } } };
    expect(await enregistrerFichier('a.pdf', 'application/pdf', 'QQ==', true)).toEqual(attendu);
    expect(saveFile).toHaveBeenCalledWith({ filename: 'a.pdf', mimeType: 'application/pdf', base64: 'QQ==', folder: 'VELMOR Kadro Pro', openAfter: true });
  });

  it('downloads in a plain browser and releases the address later', async () => {
    vi.useFakeTimers();
    URL.createObjectURL = vi.fn(() => 'blob:x');
    URL.revokeObjectURL = vi.fn();
    const clics: string[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clics.push(this.download);
    });
    expect(await enregistrerFichier('module1-portrait-1.pdf', 'application/pdf', 'QQ==')).toEqual({
      ok: true, chemin: 'module1-portrait-1.pdf', message: 'Fichier « module1-portrait-1.pdf » téléchargé.',
    });
    expect(clics).toEqual(['module1-portrait-1.pdf']);
    expect(document.querySelector('a[download]')).toBeNull();
    expect(URL.revokeObjectURL).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1500);
    expect(URL.revokeObjectURL).toHaveBeenCalledWith('blob:x');
  });

  it('reports a broken Base64 content as a download failure', async () => {
    const r = await enregistrerFichier('a.csv', 'text/csv', '%%%');
    expect(r.ok).toBe(false);
    expect(r.message.startsWith('Échec du téléchargement : ')).toBe(true);
  });
});
