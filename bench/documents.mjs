// Documents in Chromium: the first PDF including the lazy load of pdfmake and its fonts, a 500-row
// 9-column list, and the longest main-thread task meanwhile, beside the same list rendered on the
// main thread in the same page and run. Targets: first < 1.5 s, 500 rows < 2 s, longest task < 100 ms.
import { mediane, ouvrirPageBench } from './outils.mjs';

const TOURS = 5;
const ms = (x) => `${x.toFixed(0)} ms`;
const tache = (x) => (x > 0 ? `plus longue tâche ${ms(x)}` : 'aucune tâche de plus de 50 ms');

const { page, fermer } = await ouvrirPageBench('documents', { worker: { format: 'es' } });
try {
  const premier = await page.evaluate(() => window.__bench.premier());
  console.log(`premier PDF, chargement de pdfmake et des polices compris : ${ms(premier.ms)} (cible < 1500 ms), ${tache(premier.blocageMs)}`);
  console.log(`liste de 500 lignes, ${await page.evaluate(() => window.__bench.colonnes())} colonnes, paysage :`);
  await page.evaluate(() => window.__bench.filPrincipal(3)); // loads the main-thread copy: not counted
  const t = { travailleur: [], filPrincipal: [] };
  for (let i = 0; i < TOURS; i++) {
    for (const f of i % 2 ? ['filPrincipal', 'travailleur'] : ['travailleur', 'filPrincipal']) t[f].push(await page.evaluate((f) => window.__bench[f](500), f));
  }
  const med = (f, champ) => mediane(t[f].map((r) => r[champ]));
  console.log(`  dans le worker : ${ms(med('travailleur', 'ms'))} (cible < 2000 ms), ${tache(med('travailleur', 'blocageMs'))} (cible < 100 ms), ${(t.travailleur[0].octets / 1024).toFixed(0)} Kio`);
  console.log(`  référence, sur le fil principal : ${ms(med('filPrincipal', 'ms'))}, ${tache(med('filPrincipal', 'blocageMs'))}`);
  console.log(`  (médianes sur ${TOURS} tours, ordre alterné)`);
} finally {
  await fermer();
}
