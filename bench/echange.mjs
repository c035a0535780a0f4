// Encrypted backup of 10,000 records in Chromium: export and restore times, and the longest
// main-thread task during each (target < 100 ms), beside what one-block JSON writing and parsing of
// the same file would cost the page.
import { ouvrirPageBench } from './outils.mjs';

const N = 10000;
const { page, fermer } = await ouvrirPageBench('echange');
try {
  await page.evaluate((n) => window.__bench.remplir(n), N);
  const e = await page.evaluate(() => window.__bench.preparer());
  console.log(`export de ${N} fiches, lecture + chiffrement + fichier : ${e.ms.toFixed(0)} ms, ${(e.octets / 1e6).toFixed(1)} Mo, tâche la plus longue ${e.tacheMax.toFixed(0)} ms (cible < 100 ms ; 0 = aucune ≥ 50 ms)`);
  const t = await page.evaluate(() => window.__bench.telechargementSeul());
  console.log(`export, puis téléchargement navigateur (enregistrerFichier) : ${t.ms.toFixed(0)} ms, tâche la plus longue ${t.tacheMax.toFixed(0)} ms`);
  const r = await page.evaluate(() => window.__bench.restaurer());
  console.log(`restauration de ${r.lignes} fiches : ${r.ms.toFixed(0)} ms, tâche la plus longue ${r.tacheMax.toFixed(0)} ms (cible < 100 ms)`);
  const ref = await page.evaluate(() => window.__bench.reference());
  console.log(`référence, même fichier d'un seul bloc sur le fil principal : JSON.stringify ${ref.ecrire.toFixed(0)} ms, JSON.parse ${ref.lire.toFixed(0)} ms, notre texte sans pause ${ref.tranchesEnUnBloc.toFixed(0)} ms`);
} finally {
  await fermer();
}
