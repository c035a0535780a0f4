// The team screen as the owner meets it in Chromium: a collaborator, its invitation, revocation.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { environnement, premierDemarrage } from './outils.mjs';

let env;
before(async () => {
  env = await environnement();
});
after(async () => {
  await env?.fermer();
});

/** Decodes a PNG with Debian's zbarimg, independently of our encoder. */
function decoderQr(png) {
  const dossier = mkdtempSync(join(tmpdir(), 'velmor-qr-'));
  try {
    const fichier = join(dossier, 'qr.png');
    writeFileSync(fichier, png);
    return execFileSync('zbarimg', ['--raw', '-q', fichier], { encoding: 'utf8' }).trim();
  } finally {
    rmSync(dossier, { recursive: true, force: true });
  }
}

async function creerCollaborateur(page, { nom, identifiant }) {
  await page.getByLabel('Nom complet *').fill(nom);
  await page.getByLabel('Identifiant *').fill(identifiant);
  await page.getByLabel('Mot de passe *').fill('secret1');
  await page.getByLabel('PIN (6 chiffres) *').fill('246810');
  await page.getByLabel('Rôle').selectOption('operateur');
  await page.getByRole('button', { name: 'Créer collaborateur & invitation 15 min' }).click();
}

test('the owner creates a collaborator, reads and sends the invitation, validates it, and revokes the account', async () => {
  const { contexte, page, erreurs } = await env.ouvrirPage();
  try {
    await premierDemarrage(page);
    await page.getByRole('button', { name: 'Équipe', exact: true }).click();
    await page.getByRole('heading', { name: 'Créer un collaborateur & générer son invitation (15 min)' }).waitFor();

    await creerCollaborateur(page, { nom: 'Paul Mba', identifiant: 'Paul' });
    const statut = page.getByRole('status');
    await statut.filter({ hasText: /^Collaborateur créé \(premier accès protégé\)\. Invitation \d{6} valable 15 minutes prête\./ }).waitFor();
    const code = (await page.locator('.velmor-code-invitation').textContent()).trim();
    assert.match(code, /^\d{6}$/);
    const lien = (await page.locator('.velmor-lien-invitation').textContent()).trim();
    assert.equal(lien, `${env.url}rejoindre-equipe?invite=${code}`);
    // The form empties what identifies the collaborator and keeps the WhatsApp number.
    assert.equal(await page.getByLabel('Identifiant *').inputValue(), '');
    assert.equal(await page.getByLabel('N° WhatsApp').inputValue(), '+242 ');

    // A phone camera reads the link from the QR code on screen.
    const qr = page.getByRole('img', { name: `QR Code invitation ${code}` });
    assert.equal(decoderQr(await qr.screenshot()), lien);

    await page.getByRole('button', { name: 'Copier le lien' }).click();
    await statut.filter({ hasText: "Lien d'invitation exact copié dans le presse-papiers." }).waitFor();

    // No number was given: WhatsApp opens without one, so the owner picks the contact.
    await contexte.route('https://wa.me/**', (route) => route.fulfill({ contentType: 'text/plain', body: 'WhatsApp' }));
    const [fenetre] = await Promise.all([contexte.waitForEvent('page'), page.getByRole('button', { name: 'Envoyer sur WhatsApp' }).click()]);
    assert.match(fenetre.url(), /^https:\/\/wa\.me\/\?text=/);
    assert.match(decodeURIComponent(fenetre.url().split('?text=')[1]), new RegExp(`Code d'invitation : \\*${code}\\*`));
    await fenetre.close();
    await statut.filter({ hasText: 'choisissez vous-même le contact dans WhatsApp' }).waitFor();

    // The same identifier again is refused.
    await creerCollaborateur(page, { nom: 'Paul Bis', identifiant: 'paul' });
    await statut.filter({ hasText: 'Cet identifiant existe déjà sur cet appareil.' }).waitFor();

    await page.getByLabel("Code d'invitation").fill(code);
    await page.getByRole('button', { name: "Valider l'invitation" }).click();
    await statut.filter({ hasText: `Invitation ${code} vérifiée et validée pour Paul Mba (paul). Ce collaborateur peut se connecter.` }).waitFor();

    const ligne = page.getByRole('row').filter({ hasText: 'Paul Mba' });
    await ligne.getByText('À personnaliser').waitFor();
    await ligne.getByRole('button', { name: 'Révoquer' }).click();
    // Asked once more before anything changes.
    await ligne.getByText("Révoquer l'accès de paul ?").waitFor();
    await ligne.getByRole('button', { name: 'Confirmer' }).click();
    await statut.filter({ hasText: 'Accès de paul révoqué immédiatement.' }).waitFor();
    await ligne.getByText('Révoqué').waitFor();
    assert.equal(await ligne.getByRole('button', { name: 'Inviter (15 min)' }).count(), 0);
    await ligne.getByRole('button', { name: 'Réactiver' }).click();
    await ligne.getByText('Actif').waitFor();
    await ligne.getByRole('button', { name: 'Inviter (15 min)' }).click();
    await statut.filter({ hasText: /^Nouvelle invitation 15 minutes générée pour Paul Mba : code \d{6}\./ }).waitFor();
    const nouveau = (await page.locator('.velmor-code-invitation').textContent()).trim();
    assert.notEqual(nouveau, code);
    // The list reads newest first: the new invitation open, the validated one used.
    const recentes = page.locator('.velmor-section').filter({ has: page.getByRole('heading', { name: 'Invitations récentes' }) });
    const lignes = await recentes.locator('tbody tr').allTextContents();
    assert.equal(lignes.length, 2);
    assert.match(lignes[0], new RegExp(`^${nouveau}.*Active$`));
    assert.match(lignes[1], new RegExp(`^${code}.*Utilisée$`));
    assert.deepEqual(erreurs, []);
  } finally {
    await contexte.close();
  }
});
