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

/**
 * Touch targets under `locator` (every visible control a finger can hit; a checkbox counts with its
 * label): the ones under 44 × 44 px and the pairs closer than 8 px. Empty when a thumb is safe.
 */
export async function defautsCibles(locator) {
  return locator.evaluate((racine) => {
    const SELECTEUR = 'button, input, select, textarea, a[href], [role=button], summary';
    const cibles = [];
    for (const el of racine.querySelectorAll(SELECTEUR)) {
      // Not reachable by a finger: hidden helpers, read-only values, focus-less mirrors.
      if (el.closest('[aria-hidden="true"]') || el.matches('[readonly], [tabindex="-1"], [type=hidden]')) continue;
      const style = getComputedStyle(el);
      if (style.visibility === 'hidden' || style.pointerEvents === 'none') continue;
      const boite = (el.matches('[type=checkbox], [type=radio]') && el.closest('label')) || el;
      const r = boite.getBoundingClientRect();
      if (r.width === 0 || r.height === 0 || cibles.some((c) => c.boite === boite)) continue;
      // On screen but under a sticky or fixed bar: not a target until scrolled into view.
      const [x, y] = [r.left + r.width / 2, r.top + r.height / 2];
      if (x >= 0 && y >= 0 && x < innerWidth && y < innerHeight) {
        const dessus = document.elementFromPoint(x, y);
        if (dessus && !boite.contains(dessus) && !dessus.contains(boite)) continue;
      }
      const nom = (el.getAttribute('aria-label') || el.textContent || el.getAttribute('placeholder') || el.tagName).trim().slice(0, 40);
      // Targets on a fixed or sticky bar meet the scrolling ones at every distance in turn: only
      // neighbours of the same layer are compared.
      let couche = boite;
      while (couche && !['fixed', 'sticky'].includes(getComputedStyle(couche).position)) couche = couche.parentElement;
      cibles.push({ boite, r, nom, couche });
    }
    const defauts = [];
    for (const c of cibles)
      if (c.r.width < 44 || c.r.height < 44) defauts.push(`${c.nom} : ${Math.round(c.r.width)} × ${Math.round(c.r.height)} px`);
    for (let i = 0; i < cibles.length; i++)
      for (let j = i + 1; j < cibles.length; j++) {
        if (cibles[i].couche !== cibles[j].couche) continue;
        const [a, b] = [cibles[i].r, cibles[j].r];
        const ecart = Math.max(b.left - a.right, a.left - b.right, b.top - a.bottom, a.top - b.bottom);
        // Half a pixel of rounding is allowed.
        if (ecart < 7.5) defauts.push(`${cibles[i].nom} / ${cibles[j].nom} : ${Math.max(0, ecart).toFixed(1)} px`);
      }
    return defauts;
  });
}

/** First-run assistant from step 1, then the sample records; ends on the home screen. */
export async function demarrerAvecExemples(page) {
  await premierDemarrage(page, { identifiant: 'gerante' });
  await page.getByRole('button', { name: 'Charger des exemples (5 modules)' }).click();
  await page.getByTestId('total-enregistrements').filter({ hasText: '16' }).waitFor();
}

export async function ouvrirModule(page, nom) {
  await page.getByRole('button', { name: new RegExp(`^${nom}`) }).first().click();
  await page.getByRole('heading', { level: 1, name: nom }).waitFor();
}

// A backup file decrypted by an independent implementation: Python's cryptography from Debian, run
// with Debian's python3 in isolated mode (`python3 -I -c DECHIFFRER_PY file passphrase`), so a
// library installed elsewhere cannot stand in for the packaged one.
export const DECHIFFRER_PY = `
import json, sys
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
e = json.load(open(sys.argv[1], encoding="utf-8"))
cle = PBKDF2HMAC(algorithm=hashes.SHA256(), length=32, salt=bytes(e["sel"]), iterations=e["iterations"]).derive(sys.argv[2].encode("utf-8"))
clair = AESGCM(cle).decrypt(bytes(e["iv"]), bytes(e["donnees"]), None)
print(clair.decode("utf-8"))
`;

/** Back to the home screen, once its evening block is drawn. */
export async function accueil(page) {
  await page.getByRole('button', { name: 'Accueil', exact: true }).first().click();
  await page.getByRole('heading', { name: /^Soirée du / }).waitFor();
}

/** Replaces a form field's value (a number or a text), as a person selecting it and typing does. */
export async function remplir(page, libelle, valeur) {
  const champ = page.getByLabel(libelle, { exact: true });
  await champ.fill('');
  await champ.fill(String(valeur));
}
