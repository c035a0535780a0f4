// Shared helpers for end-to-end tests: a static server over dist/ and a fresh Chromium per test.
import { existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { demarrerServeur } from '../../scripts/serve.mjs';

const racineProjet = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const DOSSIER_DIST = join(racineProjet, 'dist');

export const ARGUMENTS_CHROMIUM = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

/** Starts a static server on 127.0.0.1 with a free port; returns its base address and a stop function. */
export async function servirDist(dossier = DOSSIER_DIST) {
  if (!existsSync(join(dossier, 'index.html'))) throw new Error(`${dossier}/index.html manquant : lancez d'abord « npm run build ».`);
  const serveur = await demarrerServeur(0, dossier);
  const { port } = serveur.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    port,
    arreter: () => new Promise((ok) => serveur.close(() => ok())),
  };
}

/** Launches Debian's Chromium once; each test then opens its own context (a fresh profile). */
export async function lancerNavigateur(argsSupplementaires = []) {
  return chromium.launch({ executablePath: '/usr/bin/chromium', args: [...ARGUMENTS_CHROMIUM, ...argsSupplementaires] });
}

/**
 * Opens `url` in a new context (fresh storage) and returns { contexte, page, erreurs }.
 * Page errors are collected so a test can assert none happened.
 */
export async function ouvrirPage(navigateur, url, { viewport = { width: 1280, height: 800 }, ...options } = {}) {
  const contexte = await navigateur.newContext({ viewport, locale: 'fr-FR', ...options });
  const page = await contexte.newPage();
  const erreurs = [];
  page.on('pageerror', (e) => erreurs.push(e));
  page.setDefaultTimeout(15000);
  await page.goto(url);
  return { contexte, page, erreurs };
}

/** A whole test environment: server + browser, closed by `fermer`. */
export async function environnement(argsSupplementaires = []) {
  const serveur = await servirDist();
  const navigateur = await lancerNavigateur(argsSupplementaires);
  return {
    url: serveur.url,
    navigateur,
    ouvrirPage: (options = {}, url = serveur.url) => ouvrirPage(navigateur, url, options),
    fermer: async () => {
      await navigateur.close();
      await serveur.arreter();
    },
  };
}

export const PIN = '482915';

/** Completes the first-run assistant from step 1 and waits for the home screen. */
export async function premierDemarrage(page, { identifiant = 'Awa', pin = PIN } = {}) {
  await page.getByText("Initialisation de l'appareil maître").waitFor();
  await page.getByLabel('Identifiant du Propriétaire *').fill(identifiant);
  await page.getByLabel('Code PIN personnel (6 chiffres) *').fill(pin);
  await page.getByRole('button', { name: 'Créer le compte et démarrer' }).click();
  await page.getByRole('heading', { name: 'Tableau de bord — Mon Entreprise' }).waitFor();
}
