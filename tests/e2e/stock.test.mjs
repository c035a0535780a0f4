// Stock over an evening in Chromium: beers sold and a crate delivery move the stock column and the
// home's stock alert, a sale past the stock shows red, and a shelf count resets it; every figure is
// checked against a hand count of what was entered.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { accueil, environnement, ouvrirModule, premierDemarrage, remplir } from './outils.mjs';

let env;
let dossier;
before(async () => {
  env = await environnement();
  dossier = mkdtempSync(join(tmpdir(), 'velmor-stock-'));
});
after(async () => {
  await env?.fermer();
  rmSync(dossier, { recursive: true, force: true });
});

const BIERE = 'Bière locale glacée 65 cl';

/** A paid bill of `quantite` sample beers (1 000 each). */
async function vente(page, quantite) {
  await ouvrirModule(page, 'Tables, additions et ventes');
  await page.getByRole('button', { name: 'Ajouter Addition table' }).click();
  await page.getByLabel('Client / Habitué *').fill('Table 3');
  await page.getByLabel('Article principal *').fill(BIERE);
  await page.getByLabel('Serveuse / Bar *').fill('Grâce');
  await remplir(page, 'Quantité servie *', quantite);
  await remplir(page, 'Montant encaissé (FCFA) *', quantite * 1000);
  await page.getByLabel('Mode paiement *').selectOption('Espèces');
  await page.getByRole('button', { name: 'Enregistrer', exact: true }).click();
  await page.getByText(/^Enregistrement créé avec succès\./).waitFor();
}

/** The sample beer's "Stock disponible" cell in the menu's list. */
async function celluleStock(page) {
  await ouvrirModule(page, 'Carte, plats et boissons');
  // Columns: code, name, family, stock, price, value.
  return page.locator('tr', { hasText: 'KPR-ART-004' }).locator('td').nth(4);
}

async function stockListe(page) {
  return (await (await celluleStock(page)).textContent()).trim();
}

test('sales and a delivery move the stock and its alert, a sale past it shows red, a count resets it', async () => {
  const { contexte, page, erreurs } = await env.ouvrirPage({ acceptDownloads: true });
  try {
    await premierDemarrage(page);
    await page.getByRole('button', { name: 'Charger des exemples (5 modules)' }).click();
    await page.getByTestId('total-enregistrements').filter({ hasText: '16' }).waitFor();
    // By hand: 96 counted, 12 sold on sample bill ADD-KPR-103; alert at 24 or under.
    let stock = 96 - 12;
    assert.equal(await page.getByTestId('alertes-stock').textContent(), '0');
    assert.equal(await stockListe(page), String(stock));

    await vente(page, 61);
    stock -= 61;
    assert.equal(await stockListe(page), String(stock));
    await accueil(page);
    await page.getByTestId('alertes-stock').filter({ hasText: /^1$/ }).waitFor();

    // 2 crates of 65 cl bottles: 24 bottles in.
    await ouvrirModule(page, 'Casiers, marché et fournisseurs');
    await page.getByRole('button', { name: 'Ajouter Livraison / Marché' }).click();
    await page.getByLabel('Dépôt / Marché *').fill('Dépôt brasserie');
    await page.getByLabel('Détail livraison *').fill('2 casiers de bière');
    await page.getByLabel('Quantité / Casiers *').fill('2');
    await page.getByLabel('Article reçu', { exact: true }).fill(BIERE);
    await page.getByLabel('Prix achat (FCFA) *').fill('9600');
    await page.getByLabel('Montant payé (FCFA) *').fill('19200');
    await page.getByLabel('Mode paiement', { exact: true }).selectOption('Espèces');
    await page.getByLabel('Casiers rendus *').fill('0');
    await page.getByRole('button', { name: 'Enregistrer', exact: true }).click();
    await page.getByText(/^Enregistrement créé avec succès\./).waitFor();
    stock += 24;
    assert.equal(await stockListe(page), String(stock));
    await accueil(page);
    await page.getByTestId('alertes-stock').filter({ hasText: /^0$/ }).waitFor();

    // More sold than the shelf holds: the shelf is the truth until a count, the figure goes red.
    await vente(page, stock + 3);
    const cellule = await celluleStock(page);
    assert.equal((await cellule.textContent()).trim(), '-3');
    const couleur = await cellule.locator('.velmor-negatif').evaluate((el) => getComputedStyle(el).color);
    assert.equal(couleur, 'rgb(180, 35, 24)');

    // The count: 40 bottles on the shelf, 43 more than expected, worth 43 000 at the selling price.
    await page.getByRole('navigation', { name: 'Navigation' }).getByRole('button', { name: 'Inventaire' }).click();
    const saisie = page.getByRole('textbox', { name: `Stock compté : ${BIERE}` });
    await saisie.fill('40');
    assert.equal(await page.getByTestId('ecart-KPR-ART-004').textContent(), '+43 (43\u00A0000 FCFA)');
    await page.getByRole('button', { name: "Enregistrer l'inventaire" }).click();
    await page.getByText(/^Inventaire enregistré : 1 article\(s\) compté\(s\)/).waitFor();
    const [telechargement] = await Promise.all([
      page.waitForEvent('download', { timeout: 30000 }),
      page.getByRole('button', { name: "Écarts d'inventaire (PDF)" }).click(),
    ]);
    assert.match(telechargement.suggestedFilename(), /^ecarts-inventaire-\d{4}-\d{2}-\d{2}-\d{4}\.pdf$/);
    const chemin = join(dossier, 'ecarts.pdf');
    await telechargement.saveAs(chemin);
    assert.match(execFileSync('pdfinfo', [chemin], { encoding: 'utf8' }), /A4/);
    const texte = execFileSync('pdftotext', ['-layout', chemin, '-'], { encoding: 'utf8' }).replace(/\u00A0/g, ' ');
    const ligneDe = (debut) => texte.split('\n').find((l) => l.trim().startsWith(debut)) ?? '';
    assert.match(texte, /ÉCARTS D'INVENTAIRE — /i);
    assert.match(ligneDe('KPR-ART-004'), /-3\s+40\s+\+43\s+\+43 000 FCFA/);
    assert.match(ligneDe('TOTAL'), /-3\s+40\s+\+43\s+\+43 000 FCFA/);
    assert.equal(await stockListe(page), '40');
    assert.deepEqual(erreurs, []);
  } finally {
    await contexte.close();
  }
});
