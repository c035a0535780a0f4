// An owner's evening in Chromium: list state per register, edits kept at the lock and at the
// browser's Back, number bounds, Tab into a filled amount, and dialogs that hold the keyboard.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { demarrerAvecExemples, environnement, ouvrirModule, PIN } from './outils.mjs';

let env;
before(async () => {
  env = await environnement();
});
after(async () => {
  await env?.fermer();
});

const pageSansDebord = (page) => page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth);

test('at 1366 px: registers keep their own list state, amounts are bounded, Tab replaces, dialogs hold the keyboard, the lock keeps the form', async () => {
  const { contexte, page, erreurs } = await env.ouvrirPage({ viewport: { width: 1366, height: 800 } });
  try {
    await page.clock.install();
    await demarrerAvecExemples(page);

    // A search typed in one register stays there.
    await ouvrirModule(page, 'Habitués, ardoises et réservations');
    await page.getByRole('searchbox', { name: 'Rechercher dans Habitués, ardoises et réservations' }).fill('mbemba');
    await ouvrirModule(page, 'Casiers, marché et fournisseurs');
    assert.equal(await page.getByRole('searchbox', { name: 'Rechercher dans Casiers, marché et fournisseurs' }).inputValue(), '');
    assert.equal(await page.getByText('Aucun résultat').count(), 0);
    await ouvrirModule(page, 'Carte, plats et boissons');
    await ouvrirModule(page, 'Tables, additions et ventes');
    await page.getByRole('button', { name: 'Date service [Z-A]' }).waitFor();

    // Tab from "Seuil alerte" into the filled price, then typing replaces it.
    await ouvrirModule(page, 'Carte, plats et boissons');
    await page.locator('tr', { hasText: 'KPR-ART-001' }).getByRole('button', { name: 'Modifier' }).click();
    const prix = page.getByLabel('Prix de vente (FCFA) *');
    assert.equal(await prix.inputValue(), '4\u202F500');
    await page.getByLabel('Seuil alerte *').focus();
    await page.keyboard.press('Tab');
    assert.equal(await prix.evaluate((el) => el === document.activeElement), true);
    await page.keyboard.type('1000');
    assert.equal(await prix.inputValue(), '1000');

    // Typed key by key, "-5", "12,5" and a huge figure stay visible with their message.
    for (const [texte, message] of [
      ['-5', 'Le champ « Prix de vente » ne peut pas être négatif.'],
      ['12,5', "Le champ « Prix de vente » attend un nombre entier : les montants en FCFA n'ont pas de décimales."],
      ['99999999999999999999', 'Le champ « Prix de vente » ne peut pas dépasser 999\u00A0999\u00A0999\u00A0999.'],
    ]) {
      await prix.selectText();
      await page.keyboard.type(texte);
      assert.equal(await prix.inputValue(), texte);
      await page.locator('.velmor-erreur-champ', { hasText: message }).waitFor();
    }
    await page.getByRole('button', { name: 'Mettre à jour', exact: true }).click();
    await page.locator('.velmor-erreur-champ', { hasText: 'ne peut pas dépasser' }).waitFor();
    assert.equal(await pageSansDebord(page), true);

    // A changed form survives the inactivity lock.
    await prix.selectText();
    await page.keyboard.type('5200');
    await page.clock.fastForward('16:00');
    await page.getByRole('button', { name: "Déverrouiller l'application" }).waitFor();
    await page.getByLabel('Code PIN (6 chiffres) *').fill(PIN);
    await page.getByRole('button', { name: "Déverrouiller l'application" }).click();
    await page.getByText('Modifier · Plat / Boisson').or(page.getByRole('button', { name: 'Mettre à jour', exact: true })).first().waitFor();
    assert.equal(await page.getByLabel('Prix de vente (FCFA) *').inputValue(), '5\u202F200');
    await page.getByRole('button', { name: 'Mettre à jour', exact: true }).click();
    await page.getByText('Modifications enregistrées.').waitFor();

    // The deletion dialog keeps Tab inside, closes with Escape and hands focus back.
    await page.getByRole('checkbox', { name: 'Sélectionner KPR-ART-002' }).check();
    const ouvreur = page.getByRole('button', { name: 'Supprimer (1)' });
    await ouvreur.click();
    const dialogue = page.getByRole('dialog', { name: 'Confirmer la suppression' });
    await dialogue.waitFor();
    for (let i = 0; i < 5; i++) {
      await page.keyboard.press('Tab');
      assert.equal(await dialogue.evaluate((d) => d.contains(document.activeElement)), true);
    }
    await page.keyboard.press('Escape');
    await dialogue.waitFor({ state: 'detached' });
    assert.equal(await ouvreur.evaluate((el) => el === document.activeElement), true);
    assert.deepEqual(erreurs, []);
  } finally {
    await contexte.close();
  }
});

test("at 390 px: the browser's Back closes a changed form through the question and never leaves the page", async () => {
  const { contexte, page, erreurs } = await env.ouvrirPage({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
  try {
    await demarrerAvecExemples(page);
    const adresse = page.url();
    await page.getByRole('navigation', { name: 'Modules principaux' }).getByRole('button', { name: 'Additions' }).click();
    await page.getByRole('heading', { level: 1, name: 'Tables, additions et ventes' }).waitFor();
    await page.getByRole('button', { name: 'Actions pour Addition ADD-…-102 · Table 4' }).click();
    await page.getByRole('dialog', { name: 'Addition ADD-…-102 · Table 4' }).getByRole('button', { name: "Modifier l'enregistrement" }).click();
    await page.getByText('Modifier · Addition table').waitFor();
    await page.getByLabel('Montant encaissé (FCFA) *').click();
    await page.keyboard.press('Control+A');
    await page.keyboard.type('12000');

    await page.goBack();
    const question = page.getByRole('dialog', { name: 'Modifications non enregistrées' });
    await question.waitFor();
    assert.equal(page.url(), adresse);
    await question.getByRole('button', { name: 'Continuer la saisie' }).click();
    // Focus is back in the field, which shows its raw digits.
    assert.equal(await page.getByLabel('Montant encaissé (FCFA) *').inputValue(), '12000');

    // Back again, then leaving without saving goes back to the list, still in the application.
    await page.goBack();
    await question.getByRole('button', { name: 'Abandonner' }).click();
    await page.getByRole('heading', { level: 1, name: 'Tables, additions et ventes' }).waitFor();
    await page.goBack();
    await page.getByRole('heading', { name: 'Tableau de bord — Mon Entreprise' }).waitFor();
    assert.equal(page.url(), adresse);
    assert.equal(await pageSansDebord(page), true);
    assert.deepEqual(erreurs, []);
  } finally {
    await contexte.close();
  }
});
