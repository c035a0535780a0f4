// A year of a busy bar (36,000 bills, 400 regulars, 300 articles, 1,500 deliveries, 3,000 till
// operations, 100,000 journal entries) in Chromium, beside the same bar at 10,000 bills and, where
// one exists, a reference measured in the same run. Medians of several rounds, order alternated.
// Usage: npm run build && node bench/annee.mjs [rounds] [application,registres,echanges]
import { build } from 'vite';
import { cp, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { DOSSIER_DIST, lancerNavigateur, ouvrirPage, premierDemarrage, servirDist } from '../tests/e2e/outils.mjs';
import { mediane, mesurerSaisie } from './outils.mjs';

const TOURS = Math.max(1, Number(process.argv[2]) || 3);
// Optional second argument: the parts to run, among application, registres, echanges (all by default).
const PARTIES = new Set((process.argv[3] ?? 'application,registres,echanges').split(','));
const AN = 36000;
const DIX = 10000;
const t0 = Date.now();
const journal = (texte) => console.error(`[${((Date.now() - t0) / 1000).toFixed(0)} s] ${texte}`);

// The bench page and the application on one origin, so both open the same database.
const dossier = await mkdtemp(join(tmpdir(), 'velmor-annee-'));
const racine = resolve('bench/pages');
await writeFile(join(racine, 'annee.html'), '<!doctype html><meta charset="utf-8"><script type="module" src="./annee.ts"></script>');
await build({
  configFile: false, root: racine, base: './', logLevel: 'warn', worker: { format: 'es' },
  build: { outDir: dossier, emptyOutDir: true, chunkSizeWarningLimit: 4000, rollupOptions: { input: join(racine, 'annee.html') } },
});
await cp(DOSSIER_DIST, dossier, { recursive: true });
const serveur = await servirDist(dossier);
const navigateur = await lancerNavigateur();

/** One profile per size: first run, then the generated records written through the bench page. */
async function profil(additions) {
  const { page, contexte } = await ouvrirPage(navigateur, serveur.url, { viewport: { width: 1366, height: 900 } });
  page.setDefaultTimeout(300000);
  await premierDemarrage(page, { identifiant: 'gerante' });
  await contexte.addInitScript(() => {
    // The home is painted when its total and the evening chart are on screen, at the next frame.
    new MutationObserver((_m, obs) => {
      if (document.querySelector('[data-testid="total-enregistrements"]') && document.querySelector('[data-testid="graphique-valeur"]')) {
        obs.disconnect();
        requestAnimationFrame(() => (window.__accueilPeint = performance.now()));
      }
    }).observe(document, { subtree: true, childList: true });
  });
  let n = null;
  if (additions > 0) {
    await page.goto(`${serveur.url}annee.html`);
    await page.waitForFunction(() => window.__bench !== undefined);
    n = await page.evaluate((a) => window.__bench.generer(a), additions);
    journal(`${additions} additions écrites en ${(n.ms / 1000).toFixed(1)} s : ${JSON.stringify(n.n)}`);
  }
  return { page, contexte, additions, n };
}

const profils = { an: await profil(AN), dix: await profil(DIX), vide: await profil(0) };
/** The sizes in alternating order: round 0 year first, round 1 ten thousand first… */
const ordre = (tour, cles = ['an', 'dix']) => (tour % 2 ? [...cles].reverse() : cles);
const resultats = {};
const noter = (cle, profil, valeur) => ((resultats[cle] ??= {})[profil] ??= []).push(valeur);
for (const signal of ['SIGINT', 'SIGTERM'])
  process.on(signal, () => {
    console.log(`(arrêté par ${signal} : figures mesurées jusque-là)`);
    imprimer();
    process.exit(1);
  });

async function allerA(p, chemin) {
  await p.page.goto(`${serveur.url}${chemin}`);
  if (chemin === 'annee.html') await p.page.waitForFunction(() => window.__bench !== undefined);
  else await p.page.waitForFunction(() => window.__accueilPeint !== undefined);
}

const moduleAdditions = /^Tables, additions et ventes/;

async function ouvrirRegistre(page) {
  return page.evaluate(async () => {
    const bouton = [...document.querySelectorAll('button')].find((b) => b.textContent?.startsWith('Tables, additions et ventes'));
    const t0 = performance.now();
    bouton.click();
    while (!document.querySelector('.velmor-table tbody tr:not(.velmor-espaceur)') && !document.body.textContent.includes('Aucun élément enregistré'))
      await new Promise((ok) => requestAnimationFrame(ok));
    await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
    return performance.now() - t0;
  });
}

/** Click to the painted page of the preview whose counter reads `attendu` (a RegExp source). */
async function cliquerEtAttendre(page, selecteurBouton, texteBouton, attendu) {
  return page.evaluate(
    async ({ selecteurBouton, texteBouton, attendu }) => {
      const bouton = [...document.querySelectorAll(selecteurBouton)].find((b) => b.textContent?.trim() === texteBouton);
      const re = new RegExp(attendu);
      const t0 = performance.now();
      bouton.click();
      for (;;) {
        const boite = document.querySelector('[role="dialog"][aria-label^="Visualiseur PDF A4"]');
        const compteur = boite && [...boite.querySelectorAll('span')].find((s) => re.test(s.textContent ?? ''));
        if (compteur && boite.querySelector('.velmor-feuille:not(.mesure) tbody tr')) break;
        await new Promise((ok) => requestAnimationFrame(ok));
      }
      await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
      return { ms: performance.now() - t0, pages: document.querySelector('[role="dialog"]')?.textContent?.match(/Page \d+ \/ (\d+)/)?.[1] };
    },
    { selecteurBouton, texteBouton, attendu },
  );
}

try {
  // ---- The application: boot, the bills register, search, the A4 preview. ----
  for (let tour = 0; tour < (PARTIES.has('application') ? TOURS : 0); tour++) {
    journal(`application, tour ${tour + 1}/${TOURS}`);
    for (const cle of ordre(tour, ['an', 'dix', 'vide'])) {
      const p = profils[cle];
      await allerA(p, '');
      for (let i = 0; i < 2; i++) {
        await p.page.reload();
        await p.page.waitForFunction(() => window.__accueilPeint !== undefined, null, { timeout: 120000 });
        noter('demarrage', cle, await p.page.evaluate(() => window.__accueilPeint));
      }
      noter('ouverture', cle, await ouvrirRegistre(p.page));
      if (cle === 'vide') continue;
      for (const t of ['g', 'gr', 'gra', 'grac', 'grace', 'grac', 'gra', 'gr', 'g', '']) noter('frappe', cle, await mesurerSaisie(p.page, t));
      const ouvert = await cliquerEtAttendre(p.page, 'button', 'Aperçu', '^Page 1 / \\d+$');
      noter('apercu', cle, ouvert.ms);
      noter('pagesApercu', cle, Number(ouvert.pages));
      for (let k = 2; k <= 4; k++) noter('pageSuivante', cle, (await cliquerEtAttendre(p.page, 'button', 'Suiv.', `^Page ${k} / \\d+$`)).ms);
      await p.page.keyboard.press('Escape');
    }
  }

  // ---- The store-level work, on the bench page of the same origin. ----
  for (const p of Object.values(profils)) await allerA(p, 'annee.html');
  for (let tour = 0; tour < (PARTIES.has('registres') ? TOURS : 0); tour++) {
    journal(`registres, tour ${tour + 1}/${TOURS}`);
    for (const cle of ordre(tour)) {
      const page = profils[cle].page;
      const s = await page.evaluate(() => window.__bench.soiree());
      noter('soireeLecture', cle, s.lecture);
      noter('soireeCalcul', cle, s.calcul);
      noter('soiree', cle, s.peinture);
      for (const verifier of tour % 2 ? [true, false] : [false, true]) noter(verifier ? 'journal' : 'journalLecture', cle, await page.evaluate((v) => window.__bench.journal(v), verifier));
      noter('pdfMois', cle, await page.evaluate(() => window.__bench.pdfMois()));
      noter('exportCsv', cle, await page.evaluate(() => window.__bench.exportCsv()));
    }
  }
  for (const cle of PARTIES.has('echanges') ? ['an', 'dix'] : []) {
    const page = profils[cle].page;
    journal(`sauvegarde et paquet, ${cle}`);
    noter('exportSauvegarde', cle, await page.evaluate(() => window.__bench.exportSauvegarde()));
    noter('restaurerSauvegarde', cle, await page.evaluate(() => window.__bench.restaurerSauvegarde()));
    noter('exportPaquet', cle, await page.evaluate(() => window.__bench.exportPaquet()));
    noter('importPaquet', cle, await page.evaluate(() => window.__bench.importPaquet()));
  }
  // Last, the longest: each import doubles the bills it reads.
  for (const cle of PARTIES.has('echanges') ? ['dix', 'an'] : []) {
    journal(`import CSV, ${cle}`);
    noter('importCsv', cle, await profils[cle].page.evaluate(() => window.__bench.importCsv()));
  }
  imprimer();
} finally {
  await navigateur.close();
  await serveur.arreter();
  await rm(dossier, { recursive: true, force: true });
  await rm(join(racine, 'annee.html'), { force: true });
}

// ---- The table: printed at the end, or at once when the run is stopped (SIGINT, SIGTERM) with what it measured. ----
function imprimer() {
  const nombres = (cle, p) => (resultats[cle]?.[p] ?? []).map((x) => (typeof x === 'number' ? x : x.ms));
  const med = (cle, p) => (nombres(cle, p).length ? mediane(nombres(cle, p)) : NaN);
  const max = (cle, p) => Math.max(...nombres(cle, p));
  const tacheMax = (cle, p) => Math.max(0, ...(resultats[cle]?.[p] ?? []).map((x) => x.tache ?? 0));
  const ms = (x) => (Number.isFinite(x) ? (x >= 10000 ? `${(x / 1000).toFixed(1)} s` : `${x.toFixed(x < 100 ? 1 : 0)} ms`) : '—');
  const tache = (x) => (x > 0 ? ms(x) : '< 50 ms');
  const lignes = [];
  const ligne = (figure, an, dix, reference, cible, tenu) => lignes.push({ figure, an, dix, reference, cible, tenu: tenu === undefined ? '' : tenu ? 'oui' : 'NON' });

  ligne('démarrage → accueil peint (chiffres du soir compris)', ms(med('demarrage', 'an')), ms(med('demarrage', 'dix')), `${ms(med('demarrage', 'vide'))} (registres vides)`, '< 1 s', med('demarrage', 'an') < 1000);
  ligne('ouverture du registre des additions', ms(med('ouverture', 'an')), ms(med('ouverture', 'dix')), `${ms(med('ouverture', 'vide'))} (registre vide)`, '< 1 s', med('ouverture', 'an') < 1000);
  ligne('frappe dans la recherche → peinte, médiane', ms(med('frappe', 'an')), ms(med('frappe', 'dix')), '', '< 34 ms', med('frappe', 'an') < 34);
  ligne('frappe dans la recherche → peinte, pire', ms(max('frappe', 'an')), ms(max('frappe', 'dix')), '', '< 100 ms', max('frappe', 'an') < 100);
  ligne('chiffres du soir et graphique 14 jours : calcul et peinture', ms(med('soiree', 'an')), ms(med('soiree', 'dix')), `calcul seul ${ms(med('soireeCalcul', 'an'))}`, '< 34 ms', med('soiree', 'an') < 34);
  ligne('  lecture des registres pour la section du soir', ms(med('soireeLecture', 'an')), ms(med('soireeLecture', 'dix')), '', '', undefined);
  ligne(`aperçu A4 de toute la liste : ouverture (${med('pagesApercu', 'an')} / ${med('pagesApercu', 'dix')} pages)`, ms(med('apercu', 'an')), ms(med('apercu', 'dix')), '', '< 1 s', med('apercu', 'an') < 1000);
  ligne('aperçu A4 : page suivante', ms(med('pageSuivante', 'an')), ms(med('pageSuivante', 'dix')), `pire ${ms(max('pageSuivante', 'an'))}`, '< 100 ms', max('pageSuivante', 'an') < 100);
  const extra = (cle, p) => resultats[cle]?.[p]?.[0]?.extra ?? '?';
  ligne(`PDF liste d'un mois dans le worker (${extra('pdfMois', 'an')} / ${extra('pdfMois', 'dix')} lignes)`, ms(med('pdfMois', 'an')), ms(med('pdfMois', 'dix')), '', '< 5 s', med('pdfMois', 'an') < 5000);
  ligne('  PDF du mois : plus longue tâche du fil principal', tache(tacheMax('pdfMois', 'an')), tache(tacheMax('pdfMois', 'dix')), '', '< 50 ms', tacheMax('pdfMois', 'an') < 50);
  for (const [cle, nom] of [['exportSauvegarde', 'export de la sauvegarde'], ['restaurerSauvegarde', 'restauration de la sauvegarde'], ['exportPaquet', 'export du paquet de synchronisation'], ['importPaquet', 'import du paquet de synchronisation'], ['exportCsv', 'export CSV des additions'], ['importCsv', `import CSV (${extra('importCsv', 'an')} / ${extra('importCsv', 'dix')} lignes)`]]) {
    const etapes = (p) => Math.min(...(resultats[cle]?.[p] ?? []).map((x) => x.etapes));
    ligne(`${nom} : durée`, ms(med(cle, 'an')), ms(med(cle, 'dix')), cle === 'exportCsv' ? '' : `progression : ${etapes('an')} / ${etapes('dix')} messages`, cle === 'exportCsv' ? '< 3 s' : '', cle === 'exportCsv' ? med(cle, 'an') < 3000 : undefined);
    ligne(`  ${nom} : plus longue tâche`, tache(tacheMax(cle, 'an')), tache(tacheMax(cle, 'dix')), '', '≤ 100 ms', tacheMax(cle, 'an') <= 100);
  }
  ligne(`vérification du journal (${extra('journal', 'an')} / ${extra('journal', 'dix')} entrées)`, ms(med('journal', 'an')), ms(med('journal', 'dix')), `lecture seule ${ms(med('journalLecture', 'an'))} / ${ms(med('journalLecture', 'dix'))}`, '≤ 1,15 × lecture', med('journal', 'an') <= 1.15 * med('journalLecture', 'an'));

  const largeur = (k) => Math.max(k.length, ...lignes.map((l) => l[k].length));
  const entetes = { figure: 'figure', an: `année (${AN})`, dix: `${DIX} additions`, reference: 'référence (même exécution)', cible: 'cible (année)', tenu: 'tenue' };
  const cles = Object.keys(entetes);
  const w = Object.fromEntries(cles.map((k) => [k, Math.max(entetes[k].length, largeur(k))]));
  const rangee = (l) => `| ${cles.map((k) => String(l[k]).padEnd(w[k])).join(' | ')} |`;
  console.log(rangee(entetes));
  console.log(`|${cles.map((k) => '-'.repeat(w[k] + 2)).join('|')}|`);
  for (const l of lignes) console.log(rangee(l));
  console.log(`\nMédianes sur ${TOURS} tours (2 démarrages et 10 frappes par tour), ordre alterné ; sauvegarde, paquet et import CSV une fois.`);
  const sources = Object.entries(resultats).flatMap(([cle, v]) => Object.entries(v).flatMap(([p, xs]) => xs.filter((x) => x?.source).map((x) => `  ${cle} (${p}) : ${ms(x.tache)} — ${x.source}`)));
  if (sources.length) console.log(`Tâches de plus de 100 ms et le script que le navigateur en accuse :\n${[...new Set(sources)].join('\n')}`);
}
