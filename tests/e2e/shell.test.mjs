// The front door and the frame, as a user meets them in Chromium.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { environnement, PIN, premierDemarrage } from './outils.mjs';

let env;
before(async () => {
  env = await environnement();
});
after(async () => {
  await env?.fermer();
});

const total = (page) => page.getByTestId('total-enregistrements');

test('first run lands on an empty home; samples bring the total to 16', async () => {
  const { contexte, page, erreurs } = await env.ouvrirPage();
  try {
    await premierDemarrage(page);
    assert.equal(await total(page).textContent(), '0');
    await page.getByRole('button', { name: 'Charger des exemples (5 modules)' }).click();
    await page.getByTestId('total-enregistrements').filter({ hasText: '16' }).waitFor();
    assert.equal(await page.getByRole('button', { name: 'Charger des exemples (5 modules)' }).count(), 0);
    assert.deepEqual(erreurs, []);
  } finally {
    await contexte.close();
  }
});

test('a reload keeps the session; a new window asks for the PIN; a wrong PIN is refused; the padlock locks', async () => {
  const { contexte, page } = await env.ouvrirPage();
  try {
    await premierDemarrage(page);
    await page.reload();
    await page.getByRole('heading', { name: 'Tableau de bord — Mon Entreprise' }).waitFor();

    // A new window of the same profile has no session key: it starts locked.
    const autre = await contexte.newPage();
    await autre.goto(env.url);
    await autre.getByText('Saisissez votre code PIN à 6 chiffres pour accéder à vos données locales.').waitFor();
    const champPin = autre.getByLabel('Code PIN (6 chiffres) *');
    await champPin.fill('000000');
    await autre.getByRole('button', { name: "Déverrouiller l'application" }).click();
    await autre.getByRole('alert').filter({ hasText: 'Code PIN incorrect. Veuillez réessayer.' }).waitFor();
    assert.equal(await champPin.inputValue(), '');
    assert.equal(await autre.getByLabel('Compte *').inputValue(), 'Awa');
    await champPin.fill(PIN);
    await autre.getByRole('button', { name: "Déverrouiller l'application" }).click();
    await autre.getByRole('heading', { name: 'Tableau de bord — Mon Entreprise' }).waitFor();

    await autre.getByRole('button', { name: 'Verrouiller la session' }).click();
    await autre.getByText('Session verrouillée manuellement.').waitFor();
    await autre.reload();
    await autre.getByRole('button', { name: "Déverrouiller l'application" }).waitFor();
  } finally {
    await contexte.close();
  }
});

test('a phone shows the bottom bar and the "Plus" drawer', async () => {
  const { contexte, page } = await env.ouvrirPage({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
  try {
    await premierDemarrage(page);
    const barre = page.getByRole('navigation', { name: 'Modules principaux' });
    await barre.getByRole('button', { name: 'Carte & Stock' }).waitFor();
    await barre.getByRole('button', { name: 'Plus' }).click();
    const plus = page.getByRole('navigation', { name: 'Plus' });
    await plus.getByText('Autres modules').waitFor();
    await plus.getByRole('button', { name: 'Paramètres' }).click();
    await page.getByRole('heading', { name: 'Paramètres' }).waitFor();
    assert.equal(await barre.count(), 0);
    await page.getByRole('button', { name: 'Retour', exact: true }).click();
    await page.getByRole('heading', { name: 'Tableau de bord — Mon Entreprise' }).waitFor();

    // Typing hides the bottom bar (the on-screen keyboard takes its place); leaving the field brings it back.
    await barre.getByRole('button', { name: 'Additions' }).click();
    const recherche = page.getByLabel('Rechercher dans Tables, additions et ventes');
    await recherche.focus();
    await barre.waitFor({ state: 'hidden' });
    await recherche.blur();
    await barre.waitFor({ state: 'visible' });
  } finally {
    await contexte.close();
  }
});

test('a changed form holds menu moves; back steps walk the history', async () => {
  const { contexte, page, erreurs } = await env.ouvrirPage({ viewport: { width: 800, height: 1000 } });
  try {
    await premierDemarrage(page);
    const rail = page.getByRole('navigation', { name: 'Navigation' });
    await rail.getByRole('button', { name: 'Carte & Stock' }).click();
    await page.getByRole('button', { name: 'Ajouter Plat / Boisson' }).first().click();
    const champ = page.getByLabel('Plat ou boisson', { exact: false }).first();
    await champ.fill('Poisson braisé');

    await rail.getByRole('button', { name: 'Accueil' }).click();
    const dialogue = page.getByRole('alertdialog', { name: 'Modifications non enregistrées' });
    await dialogue.waitFor();
    await dialogue.getByRole('button', { name: 'Continuer la saisie' }).click();
    assert.equal(await dialogue.count(), 0);
    assert.equal(await champ.inputValue(), 'Poisson braisé');

    // A back step goes to the register screen first: its own unsaved-changes check answers.
    const retour = page.getByRole('banner').getByRole('button', { name: 'Retour' });
    await retour.click();
    await page.getByText('Vous avez commencé à renseigner ce formulaire', { exact: false }).waitFor();
    await page.getByRole('button', { name: 'Continuer la saisie' }).click();
    assert.equal(await champ.inputValue(), 'Poisson braisé');

    await rail.getByRole('button', { name: 'Additions' }).click();
    await dialogue.getByRole('button', { name: 'Quitter sans enregistrer' }).click();
    await page.getByRole('region', { name: 'Tables, additions et ventes' }).waitFor();

    // History: home → Carte & Stock → Additions → Journal; each back step returns one position.
    await page.getByRole('button', { name: 'Menu principal' }).click();
    await page.getByRole('navigation', { name: 'Menu principal' }).getByRole('button', { name: 'Journal SHA-256' }).click();
    await page.getByRole('heading', { name: "Journal d'audit SHA-256" }).waitFor();
    await retour.click();
    await page.getByRole('region', { name: 'Tables, additions et ventes' }).waitFor();
    await retour.click();
    await page.getByRole('region', { name: 'Carte, plats et boissons' }).waitFor();
    await retour.click();
    await page.getByRole('heading', { name: 'Tableau de bord — Mon Entreprise' }).waitFor();
    assert.equal(await retour.count(), 0);
    assert.deepEqual(erreurs, []);
  } finally {
    await contexte.close();
  }
});

test('theme and form settings follow the account through a lock', async () => {
  const { contexte, page } = await env.ouvrirPage();
  try {
    await premierDemarrage(page);
    await page.getByRole('button', { name: 'Changer de thème' }).click();
    await page.getByRole('button', { name: 'Paramètres' }).click();
    const hauteur = page.getByLabel('Hauteur (44 px)');
    await hauteur.focus();
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    await page.getByText('Hauteur (46 px)').waitFor();
    await page.getByRole('button', { name: 'Verrouiller la session' }).click();
    await page.getByLabel('Code PIN (6 chiffres) *').fill(PIN);
    await page.getByRole('button', { name: "Déverrouiller l'application" }).click();
    // Unlocking goes back to the screen left under the lock.
    await page.getByText('Hauteur (46 px)').waitFor();
    const racine = await page.evaluate(() => [
      document.documentElement.dataset.theme,
      document.documentElement.style.getPropertyValue('--velmor-field-height'),
    ]);
    assert.deepEqual(racine, ['sombre', '46px']);
  } finally {
    await contexte.close();
  }
});
