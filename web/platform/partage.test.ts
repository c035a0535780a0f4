// The Android shell's capabilities against a fake `VelmorNative` registered the way the native bridge does.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { imprimer } from '../documents/impression';
import { partageNatifDisponible, partagerFichier, rendrePagesPdf, renduNatifDisponible } from './partage';
import { ouvrirWhatsApp, resumeFiche, LONGUEUR_MAX_RESUME } from '../documents/whatsapp';
import { moduleParId } from '../engine/catalogue';
import { remplacerHote } from './hoteCourant';
import { arreterServeur, demarrerServeur, etatServeur, pontWifiPresent, revoquerSession, tirerMutations } from '../sharing/hoteWifi';

/** Registers the plugin; the next capability asked chooses the host again. */
function installer(plugin: Record<string, unknown>) {
  (window as unknown as Record<string, unknown>).Capacitor = { isNativePlatform: () => true, Plugins: { VelmorNative: plugin } };
  remplacerHote(null);
}

afterEach(() => {
  delete (window as unknown as Record<string, unknown>).Capacitor;
  remplacerHote(null);
  vi.restoreAllMocks();
});

describe('Android shell calls', () => {
  it('shares through the share sheet with the title and folder, and reports a refusal', async () => {
    const shareFile = vi.fn().mockResolvedValue(undefined);
    installer({ shareFile });
    expect(partageNatifDisponible()).toBe(true);
    expect(await partagerFichier('a.pdf', 'application/pdf', 'QUJD')).toEqual({ ok: true, message: 'Fenêtre de partage Android ouverte.' });
    expect(shareFile).toHaveBeenCalledWith({ filename: 'a.pdf', mimeType: 'application/pdf', base64: 'QUJD', title: 'a.pdf', folder: 'VELMOR Kadro Pro' });
    shareFile.mockRejectedValue(new Error('annulé'));
    expect(await partagerFichier('a.pdf', 'application/pdf', 'QUJD', 'Titre')).toEqual({ ok: false, message: 'Partage Android impossible : annulé' });
  });

  it.each([
    ['without the plugin', null],
    ['with a plugin that cannot share', { saveFile: vi.fn(async () => ({ path: '/sdcard/Documents/b.pdf' })) }],
  ])('%s, sharing saves the file', async (_cas, plugin) => {
    if (plugin) installer(plugin);
    vi.spyOn(URL, 'createObjectURL').mockReturnValue('blob:x');
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(() => undefined);
    expect(partageNatifDisponible()).toBe(false);
    expect(await partagerFichier('b.pdf', 'application/pdf', 'QUJD')).toMatchObject({
      ok: true,
      message: `Fichier prêt à partager : ${plugin ? '/sdcard/Documents/b.pdf' : 'b.pdf'}`,
    });
  });

  it('renders PDF pages natively only when the shell offers it', async () => {
    expect(renduNatifDisponible()).toBe(false);
    expect(await rendrePagesPdf('QUJD')).toEqual({ ok: false, pages: [], message: 'Rendu PDF natif indisponible hors Android.' });
    const renderPdfPages = vi.fn().mockResolvedValue({ pages: [{ dataUrl: 'data:image/png;base64,AA', widthPx: 1200, heightPx: 1697 }, { widthPx: 3 }] });
    installer({ renderPdfPages });
    expect(renduNatifDisponible()).toBe(true);
    expect(await rendrePagesPdf('QUJD', 1400)).toEqual({ ok: true, pages: [{ dataUrl: 'data:image/png;base64,AA', widthPx: 1200, heightPx: 1697 }] });
    expect(renderPdfPages).toHaveBeenCalledWith({ base64: 'QUJD', maxWidth: 1400 });
    renderPdfPages.mockRejectedValue('mémoire');
    expect(await rendrePagesPdf('QUJD')).toEqual({ ok: false, pages: [], message: 'Échec rendu PDF natif : mémoire' });
  });

  it('prints the PDF through the print service', async () => {
    const printPdf = vi.fn().mockResolvedValue(undefined);
    installer({ printPdf });
    expect(await imprimer('QUJD', () => '<p>', 'Titre', 'landscape')).toEqual({ ok: true, message: "Service d'impression Android ouvert (Paysage)." });
    expect(printPdf).toHaveBeenCalledWith({ filename: expect.stringMatching(/^print-\d+\.pdf$/), base64: 'QUJD', jobName: 'Titre', orientation: 'landscape' });
    installer({});
    expect(await imprimer('QUJD', () => '<p>', 'Titre', 'portrait')).toEqual({ ok: false, message: 'Impression Android impossible : printPdf indisponible' });
  });

  it.each([
    ['offered', vi.fn().mockResolvedValue(undefined), false],
    ['refusing', vi.fn().mockRejectedValue(new Error('absent')), true],
    ['missing', undefined, true],
  ])('opens WhatsApp through the plugin when %s, else a new window', async (_cas, openWhatsApp, fenetre) => {
    installer(openWhatsApp ? { openWhatsApp } : {});
    const ouvrir = vi.spyOn(window, 'open').mockReturnValue(null);
    expect(await ouvrirWhatsApp('Bonsoir')).toMatchObject({ ok: true, url: 'https://wa.me/?text=Bonsoir' });
    if (openWhatsApp) expect(openWhatsApp).toHaveBeenCalledWith({ url: 'https://wa.me/?text=Bonsoir' });
    expect(ouvrir).toHaveBeenCalledTimes(fenetre ? 1 : 0);
  });

  it('runs the sharing commands through their plugin calls and reads the documents sent as JSON text', async () => {
    const plugin = {
      startWifiServer: vi.fn().mockResolvedValue({ json: '{"actif":true,"port":47820,"url_base":"http://192.168.1.20:47820"}' }),
      stopWifiServer: vi.fn().mockResolvedValue({}),
      wifiServerStatus: vi.fn().mockResolvedValue({ json: 'pas du JSON' }),
      pullWifiMutations: vi.fn().mockResolvedValue({ json: '{"ok":true,"mutations":[{"op_uuid":"u1"}],"revision":5}' }),
    };
    installer(plugin);
    expect(pontWifiPresent()).toBe(true);
    expect(await demarrerServeur('{}')).toMatchObject({ actif: true, port: 47820, url_base: 'http://192.168.1.20:47820' });
    expect(plugin.startWifiServer).toHaveBeenCalledWith({ port: 47820, snapshotJson: '{}' });
    await arreterServeur();
    expect(plugin.stopWifiServer).toHaveBeenCalledWith({});
    // Unreadable JSON and a call the shell lacks both read as no answer.
    expect(await etatServeur()).toMatchObject({ actif: false, port: 47820 });
    await expect(revoquerSession('jeton')).resolves.toBeUndefined();
    expect(await tirerMutations()).toMatchObject({ mutations: [{ op_uuid: 'u1' }], revision: 5 });
  });

  it('has no sharing server without the status call', async () => {
    const startWifiServer = vi.fn();
    installer({ startWifiServer });
    expect(pontWifiPresent()).toBe(false);
    expect(await demarrerServeur('{}')).toMatchObject({ actif: false, url_base: window.location.origin });
    expect(startWifiServer).not.toHaveBeenCalled();
  });
});

describe('record summary for WhatsApp', () => {
  const module = moduleParId('module1')!;

  it('has a bold first line and one line per filled field, 0 kept and blanks left out', () => {
    const t = resumeFiche(module, { code_produit: 'KPR-1', designation: 'Bière', quantite_stock: 0, prix_unitaire: 1000, observations: '  ' }, 'Chez Awa', 'FCFA');
    expect(t.replace(/\u00A0/g, ' ').split('\n')).toEqual([
      '*Chez Awa — Plat / Boisson*',
      '- Code article : KPR-1',
      '- Plat ou boisson : Bière',
      '- Stock disponible : 0',
      '- Prix de vente : 1 000 FCFA',
    ]);
  });

  it('stays under 1,500 characters, cut at a line end, and well formed', () => {
    const t = resumeFiche(module, { designation: 'é'.repeat(900), observations: `${'😀'.repeat(500)}\uD83D` }, 'X', 'FCFA');
    expect(t.length).toBeLessThanOrEqual(LONGUEUR_MAX_RESUME);
    expect(t.endsWith('\n…')).toBe(true);
    expect(t).not.toMatch(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/);
    expect(() => encodeURIComponent(t)).not.toThrow();
  });
});
