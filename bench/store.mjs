// Store and journal in Chromium: time per save, indicators with a search, and the journal check of
// 100,000 entries beside a plain read of the same journal, in the same page and the same run.
// Targets: a save under 5 ms median; the check within 1.15 times the plain read.
import { centile, mediane, ouvrirPageBench } from './outils.mjs';

const ENTREES = 100000;
const TOURS = 5;
const ms = (x) => `${x.toFixed(0)} ms`;
// The long-task observer only reports tasks over 50 ms.
const tache = (x) => (x > 0 ? `plus longue tâche ${ms(x)}` : 'aucune tâche de plus de 50 ms');

const { page, fermer } = await ouvrirPageBench('store');
try {
  const durees = await page.evaluate(() => window.__bench.saves(5000));
  console.log(`enregistrerFiche ×5000 : médiane ${mediane(durees).toFixed(2)} ms, p95 ${centile(durees, 95).toFixed(2)} ms (cible < 5 ms)`);
  const recherche = await page.evaluate(() => window.__bench.indicateursEtRecherche('article 12'));
  console.log(`indicateurs + recherche sur ${recherche.total} fiches : ${recherche.ms.toFixed(1)} ms (${recherche.montrees} montrées)`);

  await page.evaluate((n) => window.__bench.remplirJournal(n), ENTREES);
  await page.evaluate(() => window.__bench.lire()); // first read after the writes: not counted
  const mesures = { lire: [], verifier: [], lireEtHacher: [] };
  for (let t = 0; t < TOURS; t++) {
    // The order turns each round so that a change in machine load favours neither side.
    const ordre = t % 2 ? ['verifier', 'lire', 'lireEtHacher'] : ['lire', 'verifier', 'lireEtHacher'];
    for (const f of ordre) {
      const r = await page.evaluate((f) => window.__bench[f](), f);
      if (f !== 'lire' && r.intact !== true) throw new Error(`${f} : chaîne signalée comme rompue`);
      mesures[f].push(r);
    }
    const [l, v] = [mesures.lire[t].ms, mesures.verifier[t].ms];
    console.log(`tour ${t + 1} : lecture ${ms(l)}, vérification ${ms(v)} (×${(v / l).toFixed(2)}), lecture puis hachage ${ms(mesures.lireEtHacher[t].ms)}`);
  }
  const med = (f, champ = 'ms') => mediane(mesures[f].map((r) => r[champ]));
  const rapports = mesures.verifier.map((v, t) => v.ms / mesures.lire[t].ms);
  console.log(`journal de ${ENTREES} entrées, médianes sur ${TOURS} tours :`);
  console.log(`  lecture simple (une requête ordonnée) : ${ms(med('lire'))}, ${tache(med('lire', 'blocageMs'))}`);
  console.log(`  verifierJournal : ${ms(med('verifier'))}, ${tache(med('verifier', 'blocageMs'))}`);
  console.log(`  lecture puis hachage (méthode précédente) : ${ms(med('lireEtHacher'))}, ${tache(med('lireEtHacher', 'blocageMs'))}`);
  console.log(`  vérification / lecture : ×${(med('verifier') / med('lire')).toFixed(2)} sur les médianes, ×${mediane(rapports).toFixed(2)} en médiane des tours (cible ≤ ×1.15)`);
} finally {
  await fermer();
}
