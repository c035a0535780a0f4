// Register screen with 5,000 records in Chromium: CSV import, opening the register, a search
// keystroke and clearing the search (milliseconds to the next painted frame).
// Usage: node bench/module-liste.mjs [dist folder]   (build first: npx vite build)
import { mkdtemp, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { lancerNavigateur, ouvrirPage, premierDemarrage, servirDist } from '../tests/e2e/outils.mjs';
import { mesurerSaisie } from './outils.mjs';

const N = 5000;
const dossier = process.argv[2];

function csv() {
  const familles = ['Grillades & Braisés', 'Plats traditionnels', 'Bières locales', 'Sucreries & Jus'];
  const plats = ['Poisson braisé', 'Côte de bœuf', 'Poulet DG', 'Ndolè crevettes', 'Bière glacée', 'Jus de gingembre'];
  const lignes = ['Code article;Plat ou boisson;Famille carte;Portion / Format;Stock disponible;Seuil alerte;Prix de vente;Date mise à jour;Disponibilité'];
  for (let i = 0; i < N; i++) {
    const jour = String((i % 28) + 1).padStart(2, '0');
    lignes.push(
      [`BEN-${String(i).padStart(5, '0')}`, `${plats[i % plats.length]} n°${i}`, familles[i % familles.length], 'Assiette',
        i % 50, 5, 500 + (i % 40) * 250, `${jour}/11/2026`, i % 7 ? 'Disponible' : 'Stock bas'].join(';'),
    );
  }
  return '\uFEFF' + lignes.join('\r\n');
}

const mediane = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const f = (ms) => `${ms.toFixed(1)} ms`;

const serveur = await servirDist(dossier);
const navigateur = await lancerNavigateur();
try {
  const { page } = await ouvrirPage(navigateur, serveur.url);
  page.setDefaultTimeout(120000);
  await premierDemarrage(page, { identifiant: 'bench' });
  await page.getByRole('button', { name: /^Carte, plats et boissons/ }).first().click();
  await page.getByText('Aucun élément enregistré dans Carte, plats et boissons.').waitFor();

  const fichier = join(await mkdtemp(join(tmpdir(), 'velmor-bench-')), 'module1-bench.csv');
  await writeFile(fichier, csv());
  let t0 = performance.now();
  await page.getByTestId('fichier-csv').setInputFiles(fichier);
  await page.getByText(`${N} ligne(s) importée(s) depuis le fichier CSV.`).waitFor();
  const importMs = performance.now() - t0;
  await page.getByText(`${N} éléments`, { exact: true }).waitFor();

  // Opening: from the home screen to the first rows painted.
  await page.getByRole('button', { name: 'Accueil', exact: true }).first().click();
  await page.getByRole('button', { name: /^Carte, plats et boissons/ }).first().waitFor();
  const ouvertureMs = await page.evaluate(async () => {
    const bouton = [...document.querySelectorAll('button')].find((b) => b.textContent?.startsWith('Carte, plats et boissons'));
    const t0 = performance.now();
    bouton.click();
    while (!document.querySelector('.velmor-table tbody tr:not(.velmor-espaceur)'))
      await new Promise((ok) => requestAnimationFrame(ok));
    await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
    return performance.now() - t0;
  });

  const frappes = [];
  for (const t of ['b', 'bo', 'boe', 'boeu', 'boeuf']) frappes.push(await mesurerSaisie(page, t));
  const effacements = [];
  for (let i = 0; i < 5; i++) {
    await mesurerSaisie(page, 'poulet');
    effacements.push(await mesurerSaisie(page, ''));
  }
  const lignes = await page.locator('.velmor-table tbody tr:not(.velmor-espaceur)').count();
  // Windowing must not cost reachability: the last record appears at the bottom of the page.
  await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
  const atteint = await page
    .getByRole('checkbox', { name: `Sélectionner BEN-${String(N - 1).padStart(5, '0')}` })
    .waitFor({ timeout: 5000 })
    .then(() => 'yes', () => 'NO');

  console.log(`records: ${N}, rows in the DOM: ${lignes}, last record reachable by scrolling: ${atteint}`);
  console.log(`CSV import of ${N} rows: ${(importMs / 1000).toFixed(1)} s (target < 20 s)`);
  console.log(`opening the register: ${f(ouvertureMs)}`);
  console.log(`search keystroke: median ${f(mediane(frappes))}, max ${f(Math.max(...frappes))} (target two frames, 33.3 ms)`);
  console.log(`clearing the search: median ${f(mediane(effacements))}, max ${f(Math.max(...effacements))}`);
} finally {
  await navigateur.close();
  await serveur.arreter();
}
