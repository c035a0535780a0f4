// Soak of the randomized many-device test: runs it again and again with fresh seeds for the given
// minutes and prints histories per minute and any failing (shrunk) history with its seed.
// Against the real sharing server when the normal build's test-only program exists, else the stand-in.
//   node bench/histoires.mjs [minutes=10] [histories per run=300]
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const programme = process.env.VELMOR_SERVEUR_HISTOIRES || fileURLToPath(new URL('../build/tests/server/serveur_histoires', import.meta.url));
const reel = existsSync(programme);
console.log(reel ? `Serveur de partage réel : ${programme}` : 'Serveur simulé en mémoire (programme de test du serveur absent).');

const minutes = Number(process.argv[2]) || 10;
const parTour = Number(process.argv[3]) || 300;
const fin = Date.now() + minutes * 60_000;
let histoires = 0;
let echecs = 0;
const debut = Date.now();

while (Date.now() < fin) {
  const graine = Math.floor(Math.random() * 2 ** 31);
  const t0 = Date.now();
  const r = spawnSync('npx', ['vitest', 'run', 'web/sharing/histoires.test.ts', '-t', 'seeded'], {
    env: { ...process.env, VITE_VELMOR_HISTOIRES: String(parTour), VITE_VELMOR_GRAINE: String(graine), VELMOR_SERVEUR_HISTOIRES: reel ? programme : '' },
    encoding: 'utf8',
  });
  const duree = (Date.now() - t0) / 60_000;
  histoires += parTour;
  if (r.status !== 0) {
    echecs++;
    const sortie = `${r.stdout}\n${r.stderr}`;
    const lignes = sortie.split('\n').filter((l) => /Counterexample|Caused by|seed:|Error/.test(l));
    console.log(`ÉCHEC graine ${graine}:\n${lignes.join('\n')}`);
  }
  console.log(`graine ${graine}: ${parTour} histoires en ${(duree * 60).toFixed(1)} s, ${(parTour / duree).toFixed(0)} histoires/min (process compris)`);
}
const total = (Date.now() - debut) / 60_000;
console.log(`Total : ${histoires} histoires en ${total.toFixed(1)} min, ${(histoires / total).toFixed(0)} histoires/min, ${echecs} tour(s) en échec.`);
process.exit(echecs ? 1 : 0);
