// Backups and sync packages as the owner meets them in Chromium, and a backup file read back by an
// independent implementation (Python's cryptography from Debian).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { DECHIFFRER_PY, environnement, premierDemarrage } from './outils.mjs';

let env;
let dossier;
before(async () => {
  env = await environnement();
  dossier = mkdtempSync(join(tmpdir(), 'velmor-echange-'));
});
after(async () => {
  await env?.fermer();
  if (dossier) rmSync(dossier, { recursive: true, force: true });
});

const PHRASE = 'saka-saka';

async function telecharger(page, declencher) {
  const [telechargement] = await Promise.all([page.waitForEvent('download'), declencher()]);
  const chemin = join(dossier, telechargement.suggestedFilename());
  await telechargement.saveAs(chemin);
  return { nom: telechargement.suggestedFilename(), chemin };
}

async function ouvrirParametres(page) {
  await page.getByRole('button', { name: 'Paramètres' }).click();
  await page.getByRole('heading', { name: 'Affichage des formulaires, sauvegardes chiffrées et exemples' }).waitFor();
}

async function exemples(page) {
  await page.getByRole('button', { name: 'Charger des exemples (5 modules)' }).click();
  await page.getByTestId('total-enregistrements').filter({ hasText: /^16$/ }).waitFor();
}


async function exporterSauvegarde(page) {
  await ouvrirParametres(page);
  await page.getByRole('button', { name: 'Exporter sauvegarde AES-256-GCM' }).click();
  const dialogue = page.getByRole('dialog', { name: 'Sauvegarde chiffrée AES-256-GCM' });
  await dialogue.getByRole('heading', { name: 'Exporter une sauvegarde chiffrée' }).waitFor();
  await dialogue.getByLabel('Phrase secrète *').fill('court');
  await dialogue.getByRole('button', { name: 'Chiffrer et enregistrer' }).click();
  await dialogue.getByText('La phrase secrète doit contenir au moins 6 caractères.').waitFor();
  await dialogue.getByLabel('Phrase secrète *').fill(PHRASE);
  const fichier = await telecharger(page, () => dialogue.getByRole('button', { name: 'Chiffrer et enregistrer' }).click());
  await page.getByText(`Sauvegarde chiffrée AES-256-GCM créée. Fichier « ${fichier.nom} » téléchargé.`).waitFor();
  assert.equal(await dialogue.count(), 0);
  return fichier;
}

async function restaurer(page, chemin, phrase) {
  await page.getByLabel('Restaurer sauvegarde', { exact: true }).and(page.locator('input')).setInputFiles(chemin);
  const dialogue = page.getByRole('dialog', { name: 'Sauvegarde chiffrée AES-256-GCM' });
  await dialogue.getByRole('heading', { name: 'Restaurer une sauvegarde chiffrée' }).waitFor();
  await dialogue.getByLabel('Phrase secrète *').fill(phrase);
  await dialogue.getByRole('button', { name: 'Déchiffrer et restaurer' }).click();
  return dialogue;
}

test('a backup leaves as an encrypted file that Python decrypts, and comes back whole on a fresh profile', async () => {
  const a = await env.ouvrirPage();
  let fichier;
  try {
    await premierDemarrage(a.page);
    await exemples(a.page);
    await ouvrirParametres(a.page);
    await a.page.getByLabel('Entreprise *').fill('Chez Tantine');
    await a.page.getByRole('button', { name: "Enregistrer l'identité" }).click();
    await a.page.getByText('Identité et préférences documentaires enregistrées.').waitFor();
    fichier = await exporterSauvegarde(a.page);
    assert.deepEqual(a.erreurs, []);
  } finally {
    await a.contexte.close();
  }

  assert.match(fichier.nom, /^kpr-sauvegarde-\d{13}\.velmor\.json$/);
  const texte = readFileSync(fichier.chemin, 'utf8');
  assert.match(texte, /^\{\n {2}"version": 1,\n {2}"algorithme": "AES-256-GCM",\n {2}"kdf": "PBKDF2-SHA-256",\n {2}"iterations": 600000,\n {2}"sel": \[\n {4}\d{1,3},\n/);
  const enveloppe = JSON.parse(texte);
  assert.equal(texte, JSON.stringify(enveloppe, null, 2));
  assert.deepEqual([enveloppe.sel.length, enveloppe.iv.length], [16, 12]);

  const clair = execFileSync('/usr/bin/python3', ['-I', '-c', DECHIFFRER_PY, fichier.chemin, PHRASE], { encoding: 'utf8' });
  const payload = JSON.parse(clair);
  assert.deepEqual(Object.keys(payload), ['application', 'exporte_le', 'structure', 'carte_boissons', 'tables_additions', 'clients_habitues', 'appro_casiers', 'caisse_maquis']);
  assert.equal(payload.application, 'com.velmor.kadro_pro');
  assert.equal(payload.structure.nomOrganisme, 'Chez Tantine');
  assert.deepEqual(['carte_boissons', 'tables_additions', 'clients_habitues', 'appro_casiers', 'caisse_maquis'].map((t) => payload[t].length), [4, 3, 3, 3, 3]);
  assert.ok(payload.carte_boissons.every((f) => f.est_exemple === true && f.version_enregistrement === 1));

  // One changed byte of the ciphertext.
  const abime = join(dossier, 'abime.velmor.json');
  enveloppe.donnees[10] = (enveloppe.donnees[10] + 1) % 256;
  writeFileSync(abime, JSON.stringify(enveloppe, null, 2));

  const b = await env.ouvrirPage();
  try {
    await premierDemarrage(b.page);
    await ouvrirParametres(b.page);
    for (const [chemin, phrase] of [[fichier.chemin, 'autre phrase'], [abime, PHRASE]]) {
      const dialogue = await restaurer(b.page, chemin, phrase);
      await dialogue.getByText('Phrase secrète incorrecte ou fichier de sauvegarde invalide.').waitFor();
      await dialogue.getByRole('button', { name: 'Annuler' }).click();
    }
    const dialogue = await restaurer(b.page, fichier.chemin, PHRASE);
    await b.page.getByText('Sauvegarde restaurée : 5 module(s), 16 fiche(s).').waitFor();
    assert.equal(await dialogue.count(), 0);
    // The restored profile is in use at once, the settings form included.
    assert.equal(await b.page.getByLabel('Entreprise *').inputValue(), 'Chez Tantine');
    await b.page.getByRole('button', { name: 'Accueil', exact: true }).click();
    await b.page.getByRole('heading', { name: 'Tableau de bord — Chez Tantine' }).waitFor();
    await b.page.getByTestId('total-enregistrements').filter({ hasText: /^16$/ }).waitFor();
    assert.deepEqual(b.erreurs, []);
  } finally {
    await b.contexte.close();
  }
});

test('two devices exchange sync packages; conflicting records are settled one by one in the dialog', async () => {
  const a = await env.ouvrirPage();
  let paquet;
  try {
    await premierDemarrage(a.page);
    await exemples(a.page);
    await a.page.getByRole('button', { name: 'Équipe', exact: true }).click();
    paquet = await telecharger(a.page, () => a.page.getByRole('button', { name: 'Exporter paquet sync (.json)' }).click());
    assert.match(paquet.nom, /^sync-kpr-\d{13}\.json$/);
    await a.page.getByText(`Paquet de synchronisation exporté (incluant 0 suppression(s)). Fichier « ${paquet.nom} » téléchargé.`).waitFor();
  } finally {
    await a.contexte.close();
  }

  // The second device made its own samples: same records, created at another moment.
  const b = await env.ouvrirPage();
  try {
    await premierDemarrage(b.page, { identifiant: 'Paul' });
    await exemples(b.page);
    await b.page.getByRole('button', { name: 'Équipe', exact: true }).click();
    await b.page.getByLabel('Importer paquet sync (.json)', { exact: true }).and(b.page.locator('input')).setInputFiles(paquet.chemin);
    await b.page.getByText('Synchronisation : 0 ajouté(s), 0 mis à jour, 0 supprimé(s), 16 conflit(s) à arbitrer.').waitFor();
    const dialogue = b.page.getByRole('dialog', { name: 'Résolution de conflit de synchronisation' });
    await dialogue.getByRole('heading', { name: 'Conflit de synchronisation (16 restants)' }).waitFor();
    await dialogue.getByText(/^Carte, plats et boissons · /).waitFor();
    await dialogue.getByText('Conflit paquet local (.json)').waitFor();
    // Only the creation instants differ: no field row stands out.
    assert.equal(await dialogue.locator('tr.differe').count(), 0);

    await dialogue.getByRole('button', { name: 'Prendre la version distante' }).click();
    await dialogue.getByRole('heading', { name: 'Conflit de synchronisation (15 restants)' }).waitFor();
    await b.page.getByText('Conflit résolu sur ex-module1 (version distante appliquée).').waitFor();
    await dialogue.getByRole('button', { name: 'Garder ma version locale' }).click();
    await dialogue.getByRole('heading', { name: 'Conflit de synchronisation (14 restants)' }).waitFor();
    await b.page.getByText('Conflit résolu sur ex-module1 (version locale conservée).').waitFor();

    await dialogue.getByRole('button', { name: 'Reporter' }).click();
    await dialogue.waitFor({ state: 'detached' });
    // What was put off stays in sight, and out of the figures, until settled.
    await b.page.getByTestId('bandeau-attente').getByText(/^14 fiche\(s\) en attente d'arbitrage/).waitFor();

    // The two settled records stay out of a second import, and the 14 postponed ones are not raised twice.
    await b.page.getByLabel('Importer paquet sync (.json)', { exact: true }).and(b.page.locator('input')).setInputFiles(paquet.chemin);
    await b.page.getByText('Synchronisation : 0 ajouté(s), 0 mis à jour, 0 supprimé(s), 0 conflit(s) à arbitrer.').waitFor();
    // Postponed is kept: a reload shows them again.
    await b.page.reload();
    await dialogue.getByRole('heading', { name: 'Conflit de synchronisation (14 restants)' }).waitFor();
    // The back key puts them off too (they stay stored).
    await b.page.keyboard.press('Escape');
    await dialogue.waitFor({ state: 'detached' });
    assert.deepEqual(b.erreurs, []);
  } finally {
    await b.contexte.close();
  }
});
