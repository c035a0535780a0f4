// An order taken as a waiter takes it on a 390 px phone: a table's articles in a few taps from the
// bills list, a round added later, and the bill paid partly in cash and partly by mobile money.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { defautsCibles, demarrerAvecExemples, environnement } from './outils.mjs';

let env;
before(async () => {
  env = await environnement();
});
after(async () => {
  await env?.fermer();
});

const montant = (n) => `${String(n).replace(/\B(?=(\d{3})+(?!\d))/g, '\u00A0')} FCFA`;

async function ouvrir(page, nom, titre) {
  await page.getByRole('navigation', { name: 'Modules principaux' }).getByRole('button', { name: nom }).click();
  await page.getByRole('heading', { level: 1, name: titre }).waitFor();
}

async function nouvelArticle(page, designation, prix) {
  await page.getByRole('button', { name: 'Ajouter Plat / Boisson' }).click();
  await page.getByLabel('Plat ou boisson *').fill(designation);
  await page.getByLabel('Famille carte *').selectOption('Bières locales');
  await page.getByLabel('Stock disponible *').fill('48');
  await page.getByLabel('Seuil alerte *').fill('12');
  await page.getByLabel('Prix de vente (FCFA) *').fill(String(prix));
  await page.getByRole('button', { name: 'Enregistrer', exact: true }).click();
  await page.getByText('Enregistrement créé avec succès.', { exact: true }).waitFor();
}

async function encaisser(page, somme, mode) {
  await page.getByRole('button', { name: /^Actions pour Addition TAB-/ }).first().click();
  await page.getByRole('button', { name: "Modifier l'enregistrement" }).click();
  await page.getByRole('button', { name: 'Encaisser', exact: true }).click();
  const dialogue = page.getByRole('dialog', { name: 'Encaisser le reste' });
  await dialogue.getByLabel('Montant (FCFA)').fill(String(somme));
  await dialogue.getByLabel('Mode paiement').selectOption(mode);
  await dialogue.getByRole('button', { name: 'Encaisser le reste' }).click();
  await page.getByText(`Règlement de ${montant(somme)} (${mode}) encaissé et inscrit en caisse.`).waitFor();
}

test('a table of three articles in ten taps at most, a round, then cash and mobile money', async () => {
  const { contexte, page, erreurs } = await env.ouvrirPage({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
  try {
    await demarrerAvecExemples(page);
    await ouvrir(page, 'Carte & Stock', 'Carte, plats et boissons');
    await nouvelArticle(page, 'Castel 65 cl', 1000);
    await nouvelArticle(page, 'Guinness 33 cl', 1200);
    await ouvrir(page, 'Additions', 'Tables, additions et ventes');
    await page.getByText('Total (3)').waitFor();

    // Every tap a finger makes is counted; a native list opens and then picks: two taps.
    let taps = 0;
    const tap = async (locator) => {
      taps++;
      await locator.click();
    };
    const article = (nom) => page.getByRole('button', { name: new RegExp(`^${nom}`) }).first();
    await tap(page.getByRole('button', { name: 'Ajouter Addition table' }));
    taps++;
    await page.getByLabel('Table / Zone *').selectOption('Table 3 — Cabaret');
    for (let i = 0; i < 3; i++) await tap(article('Castel 65 cl'));
    for (let i = 0; i < 2; i++) await tap(article('Guinness 33 cl'));
    await tap(article('Poisson braisé entier'));
    await page.getByText(`Total : ${montant(9900)}`).waitFor();
    assert.deepEqual(await defautsCibles(page.locator('.velmor-commande')), []);
    await tap(page.getByRole('button', { name: 'Envoyer', exact: true }));
    await page.getByText('Enregistrement créé avec succès.', { exact: true }).waitFor();
    assert.ok(taps <= 10, `${taps} taps`);
    await page.getByText('Total (4)').waitFor();
    await page.locator('.velmor-table tfoot').filter({ hasText: montant(37500 + 9900) }).waitFor();

    // A round later is a line of its own on the same bill.
    await page.getByRole('button', { name: /^Actions pour Addition TAB-/ }).first().click();
    await page.getByRole('button', { name: "Modifier l'enregistrement" }).click();
    await tap(article('Castel 65 cl'));
    const lignes = page.getByRole('list', { name: 'Lignes de la commande' });
    assert.deepEqual(await lignes.locator('.velmor-commande-ligne-texte').allTextContents(), [
      '3 × Castel 65 cl',
      '2 × Guinness 33 cl',
      '1 × Poisson braisé entier + plantain',
      '1 × Castel 65 cl',
    ]);
    // The owner may change a line's price; it starts at the menu's.
    assert.equal(await lignes.getByLabel('Prix de Guinness 33 cl').inputValue(), '1\u202F200');
    await page.getByText(`Total : ${montant(10900)}`).waitFor();
    await page.getByRole('button', { name: 'Envoyer', exact: true }).click();
    await page.getByText('Modifications enregistrées.').waitFor();
    await page.locator('.velmor-table tfoot').filter({ hasText: montant(37500 + 10900) }).waitFor();

    await encaisser(page, 6000, 'Espèces');
    await encaisser(page, 4900, 'MTN Mobile Money');
    // Paid in full: nothing is left on the bill, and the list's total is the order's.
    await page.locator('.velmor-table tfoot').filter({ hasText: montant(37500 + 10900) }).waitFor();
    await page.getByRole('button', { name: /^Actions pour Addition TAB-/ }).first().click();
    await page.getByRole('button', { name: 'Ouvrir la fiche détaillée' }).click();
    const fiche = page.locator('.velmor-fiche');
    await fiche.getByText('3 × Castel 65 cl (').waitFor();
    const valeur = (libelle) => fiche.locator('.velmor-fiche-champ', { has: page.getByText(libelle, { exact: true }) }).locator('dd');
    assert.equal(await valeur('Total addition (FCFA)').textContent(), montant(10900));
    assert.equal(await valeur('Montant encaissé (FCFA)').textContent(), montant(10900));
    assert.equal(await valeur('Reste / Ardoise (FCFA)').textContent(), montant(0));
    assert.deepEqual(erreurs, []);
  } finally {
    await contexte.close();
  }
});
