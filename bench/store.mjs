// Store and journal in Chromium: time per save, verification of 100,000 entries, indicators with a search.
// Targets: a save under 5 ms median; verification of 100,000 entries under 2 s.
import { centile, mediane, ouvrirPageBench } from './outils.mjs';

const { page, fermer } = await ouvrirPageBench('store');
try {
  const durees = await page.evaluate(() => window.__bench.saves(5000));
  console.log(`enregistrerFiche ×5000 : médiane ${mediane(durees).toFixed(2)} ms, p95 ${centile(durees, 95).toFixed(2)} ms (cible < 5 ms)`);
  const recherche = await page.evaluate(() => window.__bench.indicateursEtRecherche('article 12'));
  console.log(`indicateurs + recherche sur ${recherche.total} fiches : ${recherche.ms.toFixed(1)} ms (${recherche.montrees} montrées)`);
  await page.evaluate(() => window.__bench.remplirJournal(100000));
  const v = await page.evaluate(() => window.__bench.verifier());
  console.log(`verifierJournal sur ${v.total} entrées : ${v.ms.toFixed(0)} ms, intact=${v.intact} (cible < 2000 ms)`);
} finally {
  await fermer();
}
