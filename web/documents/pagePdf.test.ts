import { describe, expect, it } from 'vitest';
import { structureParDefaut, type Structure } from '../profile/structure';
import type { DescriptionDocument } from './description';
import { definitionPdf, largeursTableau, margeVerticale, paddingPdf, piedDePage, taillePoliceTableau } from './pagePdf';
import { rendreDescription } from './moteurPdf';

const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

function desc(o: Partial<DescriptionDocument> = {}, s: Partial<Structure> = {}): DescriptionDocument {
  return {
    titre: 'État — Carte',
    dateDocument: '01/12/2026',
    structure: { ...structureParDefaut(), ...s },
    entetes: ['A', 'B'],
    lignes: [['1', '2']],
    signable: true,
    orientation: 'portrait',
    ...o,
  };
}

const texte = (n: unknown): string => JSON.stringify(n);

describe('PDF page description', () => {
  it.each([
    [5, 'portrait', 9],
    [6, 'portrait', 8.2],
    [7, 'landscape', 8.5],
    [8, 'landscape', 8],
  ] as const)('%i %s columns print at %f pt', (n, o, pt) => {
    expect(taillePoliceTableau(n, o)).toBe(pt);
  });

  it.each([
    ['compact', 'portrait', { h: 3.5, v: 3 }],
    ['normal', 'portrait', { h: 4.5, v: 4.8 }],
    ['confort', 'portrait', { h: 7, v: 7.2 }],
    ['normal', 'landscape', { h: 5, v: 4.8 }],
  ] as const)('padding %s %s', (d, o, attendu) => {
    expect(paddingPdf(d, o)).toEqual(attendu);
  });

  it.each([
    [{ v: 'top', pad: 'normal' }, [0, 5]],
    [{ v: 'bottom', pad: 'compact' }, [3, 0]],
    [{ v: 'middle', pad: 'confort' }, [4, 4]],
    [{ v: 'middle', pad: 'normal' }, [0, 0]],
  ] as const)('vertical placement %j', (a, attendu) => {
    expect(margeVerticale(a)).toEqual(attendu);
  });

  it('fills the usable width exactly and never past the margin; mismatched widths give equal shares', () => {
    for (const [n, utile, pad] of [[9, 785, 5], [2, 539, 4.5], [11, 785, 5]] as const) {
      const w = largeursTableau(n, undefined, utile, pad);
      const total = w.reduce((a, b) => a + b, 0) + n * 2 * pad + 1.8 + (n - 1) * 0.65;
      expect(total).toBeLessThanOrEqual(utile);
      expect(total).toBeGreaterThan(utile - 0.2);
      expect(new Set(w).size).toBe(1);
    }
    const [a, b] = largeursTableau(2, ['34%', '66%'], 539, 4.5);
    expect(b / a).toBeCloseTo(66 / 34, 2);
    expect(largeursTableau(2, ['50%'], 539, 4.5)).toEqual(largeursTableau(2, undefined, 539, 4.5));
  });

  it('lays out stripe, title in capitals, repeated header, zebra and totals, footer per page', () => {
    const d = definitionPdf(desc({ orientation: 'landscape', lignes: [['1', '2'], ['3', '4']], ligneTotaux: ['TOTAL (2)', '9'] }));
    expect(d).toMatchObject({ pageSize: 'A4', pageOrientation: 'landscape', pageMargins: [28, 28, 28, 42] });
    const contenu = d.content as Record<string, unknown>[];
    expect(contenu[0].canvas).toEqual([
      expect.objectContaining({ w: 581, color: '#1D3F91' }),
      expect.objectContaining({ x: 581, w: 204, color: '#E8A808' }),
    ]);
    expect(contenu[3]).toMatchObject({ text: 'ÉTAT — CARTE', fontSize: 13.5, bold: true });
    const table = (contenu[4] as { table: { headerRows: number; dontBreakRows: boolean; body: Record<string, unknown>[][] } }).table;
    expect(table).toMatchObject({ headerRows: 1, dontBreakRows: true });
    expect(table.body.map((r) => r[0].fillColor)).toEqual(['#1D3F91', undefined, '#F8FAFC', '#E4E7EC']);
    const pied = (d.footer as (p: number, n: number) => unknown)(2, 2);
    expect(texte(pied)).toContain('A4 Paysage · Page 2 sur 2');
    expect(piedDePage('portrait', 1, 3)).toBe('A4 Portrait · Page 1 sur 3');
  });

  it('signs with eight underscores, "Le Responsable" and the placeholder when nothing is set', () => {
    const t = texte(definitionPdf(desc({}, { villeSignature: '', signataireFonction: ' ' })).content);
    expect(t).toContain('Fait à ________, le 01/12/2026');
    expect(t).toContain('Le Responsable');
    expect(t).toContain('Signature et cachet');
  });

  it('draws only PNG or JPEG Base64 images; a WebP or a switch without image draws nothing', () => {
    const webp = 'data:image/webp;base64,UklGRh4AAABXRUJQVlA4TBEAAAAvAAAAAAfQ//73v/+BiOh/AAA=';
    const avec = texte(definitionPdf(desc({}, { afficherLogo: true, logoDataUrl: PNG, apposerSignature: true, signatureDataUrl: PNG })));
    expect(avec).toContain(PNG);
    expect(avec).toContain('Signature importée');
    const sans = texte(definitionPdf(desc({}, { afficherLogo: true, logoDataUrl: webp, apposerCachet: true })));
    expect(sans).not.toContain('webp');
    expect(sans).toContain('Signature et cachet');
  });

  it('replaces narrow no-break spaces, which Roboto cannot draw', () => {
    expect(texte(definitionPdf(desc({ lignes: [['1\u202F000', '']] })))).not.toContain('\u202F');
  });

  // Real pdfmake: a profile carrying a WebP logo still renders, with the letterhead's other parts.
  it('renders with pdfmake whatever image the profile holds', async () => {
    const b64 = await rendreDescription(
      desc({}, { afficherLogo: true, logoDataUrl: 'data:image/webp;base64,AAAA', apposerCachet: true, cachetDataUrl: 'javascript:alert(1)' }),
    );
    expect(atob(b64).startsWith('%PDF-')).toBe(true);
  }, 20000);
});
