import { afterEach, describe, expect, it, vi } from 'vitest';
import { adresseWhatsApp, ouvrirWhatsApp } from './whatsapp';
import { remplacerHote } from '../platform/hoteCourant';

afterEach(() => {
  delete (window as unknown as Record<string, unknown>).__VELMOR_HOTE__;
  remplacerHote(null);
  vi.restoreAllMocks();
});

describe('WhatsApp address', () => {
  it.each([
    ['+242 06-612 34 56', 'https://wa.me/242066123456?text=Bonjour'],
    ['', 'https://wa.me/?text=Bonjour'],
    ['pas de numéro', 'https://wa.me/?text=Bonjour'],
  ])('recipient %j', (numero, attendu) => {
    expect(adresseWhatsApp('Bonjour', numero)).toBe(attendu);
  });

  it('carries accents, line feeds, "&" and "?" unchanged, and survives a lone surrogate', () => {
    const texte = 'Café & thé ?\nLigne 2';
    const url = adresseWhatsApp(texte);
    expect(decodeURIComponent(url.split('?text=')[1])).toBe(texte);
    expect(() => adresseWhatsApp('coupé \uD83D')).not.toThrow();
  });
});

describe('opening WhatsApp', () => {
  it('goes through the desktop host, else a new window', async () => {
    // Installed before the first capability asked, which chooses the host.
    const invoke = vi.fn().mockResolvedValue(null);
    (window as unknown as Record<string, unknown>).__VELMOR_HOTE__ = { invoke };
    const ouvrir = vi.spyOn(window, 'open').mockReturnValue(null);
    const r = await ouvrirWhatsApp('Salut', '242 06 612 34 56');
    expect(invoke).toHaveBeenCalledWith('ouvrir_url_externe', { url: 'https://wa.me/242066123456?text=Salut' });
    expect(r).toMatchObject({ ok: true, message: "WhatsApp s'est ouvert avec votre message : appuyez sur Envoyer dans WhatsApp." });
    expect(ouvrir).not.toHaveBeenCalled();

    invoke.mockRejectedValue(new Error('refus'));
    await ouvrirWhatsApp('Salut');
    expect(ouvrir).toHaveBeenCalledWith('https://wa.me/?text=Salut', '_blank', 'noopener,noreferrer');
  });
});
