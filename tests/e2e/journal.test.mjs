// The whole pipeline in a browser: samples written through the store, the chain checked on the journal screen.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { environnement, premierDemarrage } from './outils.mjs';

let env;
before(async () => {
  env = await environnement();
});
after(async () => {
  await env?.fermer();
});

test('samples are journaled and the chain verifies', async () => {
  const { contexte, page, erreurs } = await env.ouvrirPage();
  try {
    await premierDemarrage(page);
    await page.getByRole('button', { name: 'Charger des exemples (5 modules)' }).click();
    await page.getByTestId('total-enregistrements').filter({ hasText: '16' }).waitFor();
    await page.getByRole('button', { name: 'Audit' }).click();
    await page.getByRole('heading', { name: "Journal d'audit chaîné (SHA-256)" }).waitFor();
    await page.getByRole('cell', { name: 'GENERATION_EXEMPLES' }).waitFor();
    assert.equal(await page.getByRole('cell', { name: 'INITIALISATION' }).count(), 1);
    await page.getByRole('button', { name: "Vérifier l'intégrité SHA-256" }).click();
    await page.getByText('Chaîne SHA-256 intacte (2 entrées).').waitFor();
    assert.deepEqual(erreurs, []);
  } finally {
    await contexte.close();
  }
});
