// Home screen evening figures in Chromium over 10,000 bills already read: the computation alone,
// then computed and painted (two frames after mounting), beside the same section with empty
// registers in the same page and run. Target: computed and painted < 34 ms.
// Usage: node bench/soiree.mjs
import { mediane, ouvrirPageBench } from './outils.mjs';

const TOURS = 15;
const ms = (x) => `${x.toFixed(1)} ms`;

const { page, fermer } = await ouvrirPageBench('soiree', { worker: { format: 'es' } });
try {
  // Warm-up: first compilation of the code paths is not what a user sees on every visit.
  for (let i = 0; i < 3; i++) {
    await page.evaluate(() => window.__bench.calcul());
    await page.evaluate(() => window.__bench.peinture(false));
  }
  const calcul = [];
  const plein = [];
  const vide = [];
  for (let i = 0; i < TOURS; i++) {
    calcul.push(await page.evaluate(() => window.__bench.calcul()));
    for (const v of i % 2 ? [true, false] : [false, true]) (v ? vide : plein).push(await page.evaluate((x) => window.__bench.peinture(x), v));
  }
  console.log('accueil, chiffres du soir sur 10 000 additions (+ 400 habitués, 300 articles) :');
  console.log(`  calcul seul : ${ms(mediane(calcul))} (max ${ms(Math.max(...calcul))})`);
  console.log(`  calcul et peinture, deux images après le montage : ${ms(mediane(plein))} (max ${ms(Math.max(...plein))}) (cible < 34 ms)`);
  console.log(`  référence, même section sur des registres vides : ${ms(mediane(vide))}`);
  console.log(`  (médianes sur ${TOURS} tours, ordre alterné)`);
} finally {
  await fermer();
}
