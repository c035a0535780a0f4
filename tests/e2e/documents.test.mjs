// Documents as a user makes them in Chromium, checked with Debian's poppler-utils.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { environnement, premierDemarrage } from './outils.mjs';

let env;
let dossier;
before(async () => {
  env = await environnement();
  dossier = mkdtempSync(join(tmpdir(), 'velmor-documents-'));
});
after(async () => {
  await env?.fermer();
  rmSync(dossier, { recursive: true, force: true });
});

const ENTETE = 'Code article;Plat ou boisson;Famille carte;Portion / Format;Stock disponible;Seuil alerte;Prix de vente;Valeur stock;Date mise à jour;Disponibilité;Garniture et notes';

/** A CSV of `n` articles; the first `grillades` are grills, the others traditional dishes. */
function csvArticles(n, { grillades = 0, notes = () => 'Servi chaud' } = {}) {
  const lignes = [ENTETE];
  for (let i = 1; i <= n; i++) {
    const famille = i <= grillades ? 'Grillades & Braisés' : 'Plats traditionnels';
    lignes.push(`ART-${String(i).padStart(3, '0')};Plat ${i};${famille};Assiette;10;2;1500;;01/12/2026;Disponible;${notes(i)}`);
  }
  return lignes.join('\r\n');
}

async function registreCarte(page, csv) {
  await premierDemarrage(page);
  await page.getByRole('button', { name: /^Carte, plats et boissons/ }).first().click();
  await page.getByRole('heading', { level: 1, name: 'Carte, plats et boissons' }).waitFor();
  await page.getByTestId('fichier-csv').setInputFiles({ name: 'carte.csv', mimeType: 'text/csv', buffer: Buffer.from(csv) });
  await page.getByText(/importée|importé/).first().waitFor();
}

/** Clicks `bouton` and saves the download; answers its name and where it was saved. */
async function telecharger(page, action) {
  const [telechargement] = await Promise.all([page.waitForEvent('download', { timeout: 30000 }), action()]);
  const nom = telechargement.suggestedFilename();
  const chemin = join(dossier, nom);
  await telechargement.saveAs(chemin);
  return { nom, chemin };
}

const pdfinfo = (chemin) => execFileSync('pdfinfo', [chemin], { encoding: 'utf8' });
const pages = (chemin) => execFileSync('pdftotext', ['-layout', chemin, '-'], { encoding: 'utf8' }).split('\f').filter((p) => p.trim());

test('a list becomes an A4 landscape PDF with its header on every page; 17 records preview on 2 pages', async () => {
  const { contexte, page, erreurs } = await env.ouvrirPage();
  try {
    await registreCarte(page, csvArticles(30, { grillades: 17 }));
    await page.getByText('30 éléments', { exact: true }).waitFor();

    await page.getByRole('checkbox', { name: 'Tout sélectionner' }).check();
    const liste = await telecharger(page, () => page.getByRole('button', { name: 'Exporter PDF sélection' }).click());
    assert.match(liste.nom, /^carte-stock-\d{4}-\d{2}-\d{2}-\d{2}h\d{2}m\d{2}-paysage\.pdf$/);
    assert.match(pdfinfo(liste.chemin), /Page size:\s+841\.89 x 595\.28 pts \(A4\)/);
    const textes = pages(liste.chemin);
    assert.equal(textes.length, 2, 'deux pages');
    assert.match(textes[0], /CARTE, PLATS ET BOISSONS — SÉLECTION/);
    for (const [i, t] of textes.entries()) {
      assert.match(t, /Code article/, `en-tête page ${i + 1}`);
      assert.match(t, new RegExp(`A4 Paysage · Page ${i + 1} sur 2`));
    }
    assert.match(textes[1], /TOTAL \(30\)/);
    assert.match(textes[1], /Fait à Brazzaville, le/);
    await page.getByText(/Fichier « carte-stock-\d{4}-\d{2}-\d{2}-\d{2}h\d{2}m\d{2}-paysage\.pdf » téléchargé\. \(Paysage \(A4 horizontal\)\)/).waitFor();
    await page.getByRole('checkbox', { name: 'Tout sélectionner' }).uncheck();

    await page.getByRole('searchbox', { name: 'Rechercher dans Carte, plats et boissons' }).fill('grillades');
    await page.getByText('17 éléments', { exact: true }).waitFor();
    await page.getByRole('button', { name: 'Aperçu', exact: true }).click();
    const apercu = page.getByRole('dialog', { name: 'Visualiseur PDF A4 : État — Carte, plats et boissons' });
    // Portrait holds 16 rows a page: 16 + 1.
    await apercu.getByRole('group', { name: 'Orientation A4' }).getByRole('button', { name: 'Portrait' }).click();
    await apercu.getByText('Page 1 / 2', { exact: true }).waitFor();
    assert.equal(await apercu.locator('.velmor-apercu-cadre').getByText('TOTAL (17)').count(), 0);
    await apercu.getByRole('button', { name: 'Suiv.' }).click();
    await apercu.getByText('Page 2 / 2', { exact: true }).waitFor();
    await apercu.locator('.velmor-apercu-cadre').getByText('TOTAL (17)').waitFor();
    // The drawn last page stays within A4 height.
    const hauteur = await apercu.locator('.velmor-apercu-cadre .velmor-feuille').evaluate((el) => el.scrollHeight);
    assert.ok(hauteur <= 1123, `feuille de ${hauteur} px`);

    const etat = await telecharger(page, () => apercu.getByRole('button', { name: 'Enregistrer PDF' }).click());
    assert.match(etat.nom, /^carte-stock-\d{4}-\d{2}-\d{2}-\d{2}h\d{2}m\d{2}\.pdf$/);
    assert.match(pages(etat.chemin)[0], /ÉTAT — CARTE, PLATS ET BOISSONS/);
    await apercu.getByRole('button', { name: 'Fermer le visualiseur documentaire' }).click();

    const vierge = await telecharger(page, () => page.getByRole('button', { name: 'Fiche vierge' }).click());
    assert.equal(vierge.nom, 'fiche-vierge-module1-landscape.pdf');
    assert.match(pages(vierge.chemin)[0], /FICHE DE SAISIE VIERGE — CARTE, PLATS ET BOISSONS/);
    assert.deepEqual(erreurs, []);
  } finally {
    await contexte.close();
  }
});

test('a record with a very long text keeps all of it in its PDF; the selection exports in portrait', async () => {
  const { contexte, page, erreurs } = await env.ouvrirPage();
  try {
    const longue = `${'Marinade longue aux épices du marché. '.repeat(260)}FINDUTEXTE`;
    await registreCarte(page, csvArticles(2, { notes: (i) => (i === 1 ? longue : 'Court') }));
    await page.getByRole('group', { name: 'Orientation du document A4 (impression et PDF)' }).getByRole('button', { name: 'Portrait' }).click();
    await page.getByRole('checkbox', { name: 'Tout sélectionner' }).check();
    const selection = await telecharger(page, () => page.getByRole('button', { name: 'Exporter PDF sélection' }).click());
    assert.match(selection.nom, /^carte-stock-\d{4}-\d{2}-\d{2}-\d{2}h\d{2}m\d{2}\.pdf$/);
    assert.match(pdfinfo(selection.chemin), /Page size:\s+595\.28 x 841\.89 pts \(A4\)/);
    assert.match(pages(selection.chemin)[0], /CARTE, PLATS ET BOISSONS — SÉLECTION/);

    await page.getByRole('row', { name: /ART-001/ }).getByRole('button', { name: 'Ouvrir' }).click();
    const fiche = await telecharger(page, () => page.getByRole('button', { name: 'Exporter PDF' }).click());
    const texte = pages(fiche.chemin).join('\n');
    assert.ok(pages(fiche.chemin).length >= 2);
    assert.match(texte, /FINDUTEXTE/);
    assert.match(texte, /Réf\. : ART-001/);
    assert.deepEqual(erreurs, []);
  } finally {
    await contexte.close();
  }
});
