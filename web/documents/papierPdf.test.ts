/// <reference types="node" />
// Whole PDFs read back with poppler: the signature's page and the letterhead's text.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { structureParDefaut } from '../profile/structure';
import type { DescriptionDocument } from './description';
import { rendreDescription, rendreRapport } from './moteurPdf';
import { texteDessinable } from './glyphesPdf';

const dossier = mkdtempSync(join(tmpdir(), 'velmor-pdf-'));
afterAll(() => rmSync(dossier, { recursive: true, force: true }));
const NOM = 'Bar 🍺 Chez Awa ✨';

function lire(base64: string, nom: string): { pages: string[]; nombre: number } {
  const chemin = join(dossier, `${nom}.pdf`);
  writeFileSync(chemin, Buffer.from(base64, 'base64'));
  const info = execFileSync('pdfinfo', [chemin], { encoding: 'utf8' });
  const pages = execFileSync('pdftotext', ['-layout', chemin, '-'], { encoding: 'utf8' }).split('\f').filter((p) => p.trim());
  return { pages, nombre: Number(/Pages:\s+(\d+)/.exec(info)![1]) };
}

function liste(n: number): DescriptionDocument {
  return {
    titre: 'Carte',
    dateDocument: '01/12/2026',
    structure: { ...structureParDefaut(), nomOrganisme: NOM },
    entetes: ['Code', 'Nom'],
    lignes: Array.from({ length: n }, (_, i) => [`L${i + 1}`, 'Bière 🍻 glacée']),
    ligneTotaux: [`TOTAL (${n})`, ''],
    signable: true,
    orientation: 'portrait',
  };
}

describe('paper', () => {
  // 25 to 30 rows leave no room for the signature on page 1 once laid out as one table.
  it.each([24, 25, 30, 31])('%i rows: the signature shares its page with the last row and the totals', async (n) => {
    const { pages, nombre } = lire(await rendreDescription(liste(n)), `liste-${n}`);
    expect(pages).toHaveLength(nombre);
    const derniere = pages.at(-1)!;
    expect(derniere).toMatch(/Fait à/);
    expect(derniere).toMatch(new RegExp(`L${n}\\b`));
    expect(derniere).toMatch(new RegExp(`TOTAL \\(${n}\\)`));
    expect(derniere).toMatch(/Code\s+Nom/);
  }, 60000);

  it('leaves out of every letterhead the characters the font cannot draw', async () => {
    const document = lire(await rendreDescription(liste(2)), 'emoji');
    const rapport = lire(
      await rendreRapport({ titre: 'Fin de soirée', dateDocument: '01/12/2026', structure: { ...structureParDefaut(), nomOrganisme: NOM }, signable: true, sections: [{ titre: 'Ventes 🍺', entetes: ['A'], lignes: [['1']] }] }),
      'rapport',
    );
    for (const { pages } of [document, rapport]) {
      const texte = pages.join('\n');
      expect(texte).toContain('Bar Chez Awa');
      expect(texte).not.toMatch(/[\u{1F300}-\u{1FAFF}\u2728\uFE0F\u200D]/u);
    }
    expect(document.pages.join('\n')).toContain('Bière glacée');
  }, 60000);
});

it.each([
  ['Bar 🍺 Chez Awa ✨', 'Bar Chez Awa'],
  ['👨‍👩‍👧 Famille', 'Famille'],
  ['Prix\u202F: 4\u202F500 — « ok » № 5', 'Prix\u00A0: 4\u00A0500 — « ok » № 5'],
  ['Ligne 1\nLigne 2 ☕', 'Ligne 1\nLigne 2'],
  ['Ngondo ŋ ǹ', 'Ngondo ŋ ǹ'.replace('ǹ', '').trim()],
])('%j prints as %j', (entree, attendu) => {
  expect(texteDessinable(entree)).toBe(attendu);
});
