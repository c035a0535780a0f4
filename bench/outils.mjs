// Shared by the benchmarks: builds a bench page with Vite (production mode), serves it on
// 127.0.0.1 and opens it in Debian's Chromium.
import { build } from 'vite';
import { mkdtemp, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium } from 'playwright-core';
import { demarrerServeur } from '../scripts/serve.mjs';

export const ARGS_CHROMIUM = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

/**
 * Builds bench/pages/<entree>.ts into a temporary folder and opens it; returns {page, fermer}.
 * `hote` other than 127.0.0.1 opens the page on a plain-HTTP name mapped to 127.0.0.1: not a
 * secure context, as on a phone on the bar's Wi-Fi.
 */
export async function ouvrirPageBench(entree, configVite = {}, { hote = '127.0.0.1' } = {}) {
  const dossier = await mkdtemp(join(tmpdir(), 'velmor-bench-'));
  const racine = resolve('bench/pages');
  await writeFile(join(racine, `${entree}.html`), `<!doctype html><meta charset="utf-8"><script type="module" src="./${entree}.ts"></script>`);
  await build({
    configFile: false, root: racine, base: './', logLevel: 'warn', ...configVite,
    build: { outDir: dossier, emptyOutDir: true, rollupOptions: { input: join(racine, `${entree}.html`) } },
  });
  const serveur = await demarrerServeur(0, dossier);
  const resolution = hote === '127.0.0.1' ? [] : [`--host-resolver-rules=MAP ${hote} 127.0.0.1`];
  const navigateur = await chromium.launch({ executablePath: '/usr/bin/chromium', args: [...ARGS_CHROMIUM, ...resolution] });
  const page = await navigateur.newPage();
  await page.goto(`http://${hote}:${serveur.address().port}/${entree}.html`);
  await page.waitForFunction(() => window.__bench !== undefined);
  return { page, fermer: async () => { await navigateur.close(); serveur.close(); } };
}

export function mediane(valeurs) {
  const v = [...valeurs].sort((a, b) => a - b);
  return v[Math.floor(v.length / 2)];
}

export function centile(valeurs, p) {
  const v = [...valeurs].sort((a, b) => a - b);
  return v[Math.min(v.length - 1, Math.floor((v.length * p) / 100))];
}

/** A keystroke in the register's search field, to the second painted frame after it (ms). */
export function mesurerSaisie(page, texte) {
  return page.evaluate(async (t) => {
    const champ = document.querySelector('input[type="search"]');
    const ecrire = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
    const t0 = performance.now();
    ecrire.call(champ, t);
    champ.dispatchEvent(new Event('input', { bubbles: true }));
    await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
    return performance.now() - t0;
  }, texte);
}
