// Training, help and about as a user meets them in Chromium; the certificate checked with poppler-utils.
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
  dossier = mkdtempSync(join(tmpdir(), 'velmor-formation-'));
});
after(async () => {
  await env?.fermer();
  rmSync(dossier, { recursive: true, force: true });
});

const CARTE = 'Carte, plats et boissons';
// Position of the right option in each question, the same for every register.
const BONNES = [0, 1, 1, 0, 1];

const menu = (page, nom) => page.getByRole('navigation', { name: 'Navigation' }).getByRole('button', { name: nom, exact: true });

test('a register passed with 16/20 gives a certificate PDF naming the learner, the register, the mark and the reference', async () => {
  const { contexte, page, erreurs } = await env.ouvrirPage({ acceptDownloads: true });
  try {
    await premierDemarrage(page, { identifiant: 'Clarisse' });
    await menu(page, 'Formation').click();
    await page.getByRole('heading', { name: 'Formation officielle — VELMOR Kadro Pro' }).waitFor();
    await page.getByText('Apprenant : Clarisse · Progression : 0 module(s) réussi(s) sur 5 (seuil de réussite : 14/20).').waitFor();

    const carte = page.getByRole('article', { name: CARTE });
    await carte.getByText('À commencer').waitFor();
    await carte.getByRole('button', { name: "Passer l'évaluation (/20)" }).click();
    const quiz = page.getByRole('form', { name: `Évaluation ${CARTE}` });
    await quiz.getByRole('heading', { name: `Évaluation vérifiée — ${CARTE} (notée sur 20)` }).waitFor();
    const questions = quiz.getByRole('group');
    assert.equal(await questions.count(), 5);
    await questions.first().getByRole('radio', { name: 'Plat / Boisson' }).check();
    // The last question answered wrong: 4/5.
    for (const i of [1, 2, 3]) await questions.nth(i).getByRole('radio').nth(BONNES[i]).check();
    await questions.nth(4).getByRole('radio').nth(0).check();
    await quiz.getByRole('button', { name: 'Corriger et noter (/20)' }).click();
    await page
      .getByRole('status')
      .filter({ hasText: `Évaluation réussie pour « ${CARTE} » : 16/20 (4/5 bonnes réponses). Certificat officiel débloqué !` })
      .waitFor();
    await carte.getByText('Réussi', { exact: true }).waitFor();

    await carte.getByRole('button', { name: 'Certificat officiel' }).click();
    const vue = page.getByRole('dialog', { name: 'Titre officiel VELMOR' });
    await vue.getByRole('heading', { name: 'Certificat de réussite VELMOR' }).waitFor();
    const [telechargement] = await Promise.all([
      page.waitForEvent('download', { timeout: 30000 }),
      vue.getByRole('button', { name: 'Télécharger en PDF officiel' }).click(),
    ]);
    const nom = telechargement.suggestedFilename();
    const [, reference] = nom.match(/^Certificat-VELMOR-(CERT-KPR-MODULE1-\d{4})\.pdf$/) ?? [];
    assert.ok(reference, nom);
    const chemin = join(dossier, nom);
    await telechargement.saveAs(chemin);

    assert.match(execFileSync('pdfinfo', [chemin], { encoding: 'utf8' }), /Pages:\s+1\n[\s\S]*Page size:\s+595\.28 x 841\.89 pts \(A4\)/);
    // Joined lines: the statement wraps wherever the layout puts its line ends.
    const texte = execFileSync('pdftotext', [chemin, '-'], { encoding: 'utf8' }).replace(/\s+/g, ' ');
    for (const attendu of [
      'CERTIFICAT OFFICIEL DE RÉUSSITE DE MODULE',
      'Décerné à Clarisse',
      `VELMOR certifie que Clarisse a réussi avec succès le module « ${CARTE} » de la formation officielle à l'utilisation de VELMOR Kadro Pro, avec la note vérifiée de 16/20 (seuil requis : 14/20).`,
      `${CARTE} — Note 16/20`,
      `Réf. : ${reference}`,
      `Réf. ${reference} · Page 1 / 1`,
      'Le Manager',
    ]) {
      assert.ok(texte.includes(attendu), `« ${attendu} » manque dans : ${texte}`);
    }
    await vue.getByRole('status').filter({ hasText: nom }).waitFor();
    await vue.getByRole('button', { name: 'Fermer' }).click();
    await page.getByRole('status').filter({ hasText: nom }).waitFor();

    // Practice from the card lands on the register in practice mode.
    await carte.getByRole('button', { name: "S'entraîner en mode formation" }).click();
    await page.getByText('Mode formation — Données fictives isolées').waitFor();
    await page.getByRole('heading', { level: 1, name: CARTE }).waitFor();
    assert.deepEqual(erreurs, []);
  } finally {
    await contexte.close();
  }
});

test('the guide opens from home and leads to a register; the about screen shows the version and the publisher', async () => {
  const { contexte, page, erreurs } = await env.ouvrirPage();
  try {
    await premierDemarrage(page);
    await page.getByRole('button', { name: 'Guide interactif' }).click();
    await page.getByRole('heading', { name: 'Aide interactive hors ligne — VELMOR Kadro Pro' }).waitFor();
    await page.getByText('1. Travail 100 % hors ligne et données locales').waitFor();
    await page.getByRole('button', { name: 'Habitués', exact: true }).click();
    await page.getByRole('heading', { name: 'Module : Habitués, ardoises et réservations' }).waitFor();
    await page.getByRole('button', { name: 'Ouvrir Habitués, ardoises et réservations' }).click();
    await page.getByRole('heading', { level: 1, name: 'Habitués, ardoises et réservations' }).waitFor();

    await menu(page, 'À propos').click();
    await page.getByRole('heading', { name: 'À propos — VELMOR Kadro Pro' }).waitFor();
    await page.getByText('Version publique 1.0.1', { exact: true }).waitFor();
    for (const alt of ['Logo officiel VELMOR', 'Signature officielle du Manager VELMOR', 'Cachet circulaire officiel VELMOR']) {
      const largeur = await page.getByRole('img', { name: alt }).evaluate((img) => img.naturalWidth);
      assert.ok(largeur > 0, alt);
    }
    assert.deepEqual(erreurs, []);
  } finally {
    await contexte.close();
  }
});
