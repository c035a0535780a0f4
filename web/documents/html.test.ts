import { describe, expect, it } from 'vitest';
import { structureParDefaut } from '../profile/structure';
import type { DescriptionDocument } from './description';
import { echapper, pageImprimable } from './html';

const base: DescriptionDocument = {
  titre: 'Liste',
  dateDocument: '01/12/2026',
  structure: { ...structureParDefaut(), niveaux: ['Ligne niveau'] },
  entetes: ['A'],
  lignes: [['x']],
  signable: false,
};

describe('printable page', () => {
  it.each([
    ['<b>&"\'', '&lt;b&gt;&amp;&quot;&#39;'],
    ['Bière « 33 cl »', 'Bière « 33 cl »'],
  ])('escapes %j', (brut, attendu) => {
    expect(echapper(brut)).toBe(attendu);
  });

  it('prints title, headers and cells literally, never as markup', () => {
    const html = pageImprimable({ ...base, titre: '<script>x</script>', entetes: ['"A"'], lignes: [["<img src=x onerror='1'>"]] });
    expect(html).not.toContain('<script>x');
    expect(html).not.toContain('<img src=x');
    expect(html).toContain('&lt;img src=x onerror=&#39;1&#39;&gt;');
  });

  it('inserts only strict Base64 PNG or JPEG image addresses', () => {
    const piege = 'data:image/png;base64,AAAA" onerror="alert(1)';
    const html = pageImprimable({ ...base, signable: true, structure: { ...base.structure, afficherLogo: true, logoDataUrl: piege, apposerSignature: true, signatureDataUrl: 'data:image/png;base64,AAAA' } });
    expect(html).not.toContain('onerror');
    expect(html).toContain('src="data:image/png;base64,AAAA"');
  });

  it('numbers pages in the page margin, never "Page 1 / 1" in the flow; margins and text by orientation', () => {
    const paysage = pageImprimable({ ...base, orientation: 'landscape' });
    expect(paysage).not.toContain('Page 1 / 1');
    expect(paysage).toContain('counter(pages)');
    expect(paysage).toContain('size:A4 landscape;margin:10mm');
    expect(paysage).toContain('font-size:11px');
    expect(pageImprimable(base)).toContain('size:A4 portrait;margin:12mm');
  });

  it('leaves out the signature block when not signable, and the profile levels always', () => {
    const html = pageImprimable(base);
    expect(html).not.toContain('Fait à');
    expect(html).not.toContain('Ligne niveau');
    expect(pageImprimable({ ...base, signable: true })).toContain('Fait à Brazzaville, le 01/12/2026');
  });

  it('prints the totals row once, after the last row, and no table footer', () => {
    const d = { ...base, lignes: [['1'], ['2'], ['3'], ['4'], ['5']], ligneTotaux: ['TOTAL (5)'] };
    for (const html of [pageImprimable(d), pageImprimable(d, [[0, 2], [2, 4], [4, 5]])]) {
      expect(html).not.toContain('<tfoot');
      expect(html.match(/TOTAL \(5\)/g)).toHaveLength(1);
      expect(html.indexOf('TOTAL (5)')).toBeGreaterThan(html.lastIndexOf('>5</td>'));
    }
  });

  it('cuts the page into numbered sheets for engines without page-margin boxes', () => {
    const d = { ...base, signable: true, lignes: [['1'], ['2'], ['3']] };
    const html = pageImprimable(d, [[0, 2], [2, 3]]);
    expect(html.match(/class="feuille-imprimee"/g)).toHaveLength(2);
    expect(html).toContain('A4 Portrait · Page 1 / 2');
    expect(html).toContain('A4 Portrait · Page 2 / 2');
    expect(html).not.toContain('counter(pages)');
    // Letterhead on the first sheet, signature on the last, the header row on both.
    expect(html.match(/class="entete"/g)).toHaveLength(1);
    expect(html.match(/<thead>/g)).toHaveLength(2);
    expect(html.indexOf('Fait à')).toBeGreaterThan(html.indexOf('Page 1 / 2'));
    // Zebra rows follow the whole list, not each sheet.
    expect(html.match(/class="zebre"/g)).toHaveLength(1);
  });
});
