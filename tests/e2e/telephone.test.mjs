// A waiter's phone at 390 × 844, one thumb: a quick bill, found again by its table, every target
// big enough and far enough from its neighbours.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { defautsCibles, environnement, premierDemarrage } from './outils.mjs';

let env;
before(async () => {
  env = await environnement();
});
after(async () => {
  await env?.fermer();
});

test('a waiter takes a quick bill for table 3 in under 10 taps and finds it again by its table', async () => {
  const { contexte, page, erreurs } = await env.ouvrirPage({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
  try {
    await premierDemarrage(page, { identifiant: 'Grace' });
    await page.getByRole('button', { name: 'Charger des exemples (5 modules)' }).click();
    await page.getByTestId('total-enregistrements').filter({ hasText: '16' }).waitFor();
    const barre = page.getByRole('navigation', { name: 'Modules principaux' });
    await barre.getByRole('button', { name: 'Additions' }).tap();
    await page.getByRole('heading', { level: 1, name: 'Tables, additions et ventes' }).waitFor();
    assert.deepEqual(await defautsCibles(barre), []);
    assert.deepEqual(await defautsCibles(page.locator('body')), []);
    // The drawer that holds the session's end, last and apart.
    await barre.getByRole('button', { name: 'Plus' }).tap();
    const plus = page.getByRole('navigation', { name: 'Plus' });
    assert.deepEqual(await defautsCibles(plus), []);
    await page.keyboard.press('Escape');
    await plus.waitFor({ state: 'detached' });

    // Every tap a waiter makes is counted; typing on the keyboard is not.
    let taps = 0;
    const taper = async (locator) => {
      taps += 1;
      await locator.tap();
    };
    const saisir = async (locator, texte) => {
      await taper(locator);
      await page.keyboard.type(texte);
    };
    await taper(page.getByRole('button', { name: 'Ajouter Addition table' }));
    const formulaire = page.locator('form.velmor-formulaire');
    await formulaire.getByRole('button', { name: 'Plus de détails' }).waitFor();
    // What is rarely needed waits folded away.
    assert.equal(await page.getByLabel('Détail commande').count(), 0);
    assert.deepEqual(await defautsCibles(page.locator('body')), []);

    // A native list: one tap opens it, one picks the table.
    await taper(page.getByLabel('Table / Zone *'));
    await page.getByLabel('Table / Zone *').selectOption('Table 3 — Cabaret');
    taps += 1;
    await saisir(page.getByLabel('Client / Habitué *'), 'Famille Mboko');
    // The article comes from the suggestions: a tap on the field, a tap on the line.
    await saisir(page.getByLabel('Article principal *'), 'Bière locale glacée 65 cl');
    taps += 1;
    await saisir(page.getByLabel('Quantité servie *'), '2');
    assert.equal(await page.getByLabel('Quantité servie *').getAttribute('inputmode'), 'numeric');
    await saisir(page.getByLabel('Montant encaissé (FCFA) *'), '2000');
    assert.equal(await page.getByLabel('Montant encaissé (FCFA) *').getAttribute('inputmode'), 'numeric');
    const enregistrer = formulaire.getByRole('button', { name: 'Enregistrer', exact: true });
    // The save button stays within the thumb's reach without scrolling.
    const boite = await enregistrer.boundingBox();
    assert.ok(boite.y + boite.height <= 844 && boite.y > 844 / 2, JSON.stringify(boite));
    await taper(enregistrer);
    await page.getByText('Enregistrement créé avec succès.').waitFor();
    assert.ok(taps < 10, `${taps} taps`);

    // The row says which table and which client; the number's distinguishing end is whole.
    const ligne = page.getByRole('row').filter({ hasText: 'Table 3 · Famille Mboko' });
    const texte = await ligne.textContent();
    const numero = texte.match(/TAB-…-\d{4}/)?.[0];
    assert.ok(numero, texte);
    assert.match(texte, /2\s000\sFCFA/);
    assert.deepEqual(await defautsCibles(page.locator('body')), []);

    const titre = `Addition ${numero} · Table 3`;
    await ligne.getByRole('button', { name: `Actions pour ${titre}` }).tap();
    const feuille = page.getByRole('dialog', { name: titre });
    assert.deepEqual(await defautsCibles(feuille), []);
    await feuille.getByRole('button', { name: 'Supprimer' }).tap();
    const suppression = page.getByRole('dialog', { name: 'Confirmer la suppression' });
    await suppression.getByText(`Voulez-vous supprimer définitivement ${titre} ?`).waitFor();
    assert.deepEqual(await defautsCibles(suppression), []);
    await suppression.getByRole('button', { name: 'Annuler' }).tap();
    assert.deepEqual(erreurs, []);
  } finally {
    await contexte.close();
  }
});
