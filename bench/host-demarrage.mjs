// Desktop host: time from launch to the page's first contentful paint, and resident memory
// of the host and its web processes once idle. Prints figures; asserts nothing. RSS counts
// shared libraries once per process; PSS shares them out, so PSS is the "together" figure.
// Run: xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" node bench/host-demarrage.mjs [runs] [--sans-composition]
// The host is build/src/main/velmor-kadro-pro (VELMOR_HOTE overrides).
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { Session, attendre, demarrerPilote, dossierTemporaire, processusHote } from '../tests/desktop/outils.mjs';

if (!process.env.DISPLAY) {
  console.error('Aucun affichage : lancez sous xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" node bench/host-demarrage.mjs');
  process.exit(1);
}

const options = process.argv.slice(2);
const tours = Number(options.find((o) => /^\d+$/.test(o)) ?? 5);
// Under Xvfb, composited rendering runs on software GL (llvmpipe), which a machine with a
// GPU does not pay; --sans-composition shows the figures without it.
const environnementRendu = options.includes('--sans-composition') ? { WEBKIT_DISABLE_COMPOSITING_MODE: '1' } : {};
const tmp = dossierTemporaire('velmor-bench-');
const pilote = await demarrerPilote({
  ...environnementRendu,
  HOME: join(tmp.chemin, 'maison'),
  XDG_DATA_HOME: join(tmp.chemin, 'donnees'),
});

// The host and every process below it (network and web processes, sandbox helpers).
function descendants(pid) {
  const tous = [pid];
  for (let i = 0; i < tous.length; i++) {
    for (const tache of safe(() => readdirSync(`/proc/${tous[i]}/task`), [])) {
      const enfants = safe(() => readFileSync(`/proc/${tous[i]}/task/${tache}/children`, 'utf8').trim(), '');
      for (const e of enfants.split(/\s+/)) if (e) tous.push(Number(e));
    }
  }
  return tous;
}
// Wall-clock time of the process's exec, from its start in clock ticks after boot (10 ms steps).
function debutProcessus(pid) {
  const champs = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  const ticks = Number(champs[19]);
  const parSeconde = Number(execFileSync('getconf', ['CLK_TCK']).toString());
  // /proc/stat's btime is whole seconds; uptime read now places the boot to 10 ms.
  const demarrageMachine = Date.now() - Number(readFileSync('/proc/uptime', 'utf8').split(' ')[0]) * 1000;
  return demarrageMachine + (ticks / parSeconde) * 1000;
}
function safe(f, defaut) {
  try {
    return f();
  } catch {
    return defaut;
  }
}
function memoire(pid) {
  const rss = Number(/VmRSS:\s+(\d+)/.exec(safe(() => readFileSync(`/proc/${pid}/status`, 'utf8'), ''))?.[1] ?? 0);
  const pss = Number(/Pss:\s+(\d+)/.exec(safe(() => readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'), ''))?.[1] ?? 0);
  const nom = safe(() => readFileSync(`/proc/${pid}/comm`, 'utf8').trim(), '?');
  return { pid, nom, rss, pss };
}

const resultats = [];
for (let i = 0; i < tours; i++) {
  // First run on an empty profile, the others on the profile the first one made.
  const donnees = join(tmp.chemin, 'profil');
  const session = await Session.ouvrir(pilote, donnees);
  const [hote] = processusHote(donnees);
  // Measured from the host's exec, not from the driver's request: the driver's own launch
  // and handshake are not the application's start-up.
  const lancement = debutProcessus(hote);
  const { origine, peinture } = await attendre(
    () =>
      session.executer(`
        const e = performance.getEntriesByName('first-contentful-paint')[0];
        return e ? { origine: performance.timeOrigin, peinture: e.startTime } : null;`),
    'la première peinture',
  );
  const navigation = origine - lancement;
  const demarrage = navigation + peinture;
  await new Promise((ok) => setTimeout(ok, 3000));
  const processus = descendants(hote).map(memoire).filter((p) => p.rss > 0);
  const rss = processus.reduce((s, p) => s + p.rss, 0) / 1024;
  const pss = processus.reduce((s, p) => s + p.pss, 0) / 1024;
  resultats.push({ demarrage, rss, pss });
  console.log(
    `tour ${i + 1}${i === 0 ? ' (profil neuf)' : ''} : première peinture ${demarrage.toFixed(0)} ms ` +
      `(lancement → navigation ${navigation.toFixed(0)} ms, navigation → peinture ${peinture.toFixed(0)} ms) ; ` +
      `mémoire ${rss.toFixed(0)} Mo RSS, ${pss.toFixed(0)} Mo PSS (${processus.map((p) => `${p.nom} ${(p.rss / 1024).toFixed(0)}/${(p.pss / 1024).toFixed(0)}`).join(', ')})`,
  );
  await session.fermer();
}

const mediane = (valeurs) => [...valeurs].sort((a, b) => a - b)[Math.floor(valeurs.length / 2)];
console.log(`charge de la machine : ${loadavg().map((c) => c.toFixed(1)).join(' ')}`);
console.log(`médiane : première peinture ${mediane(resultats.map((r) => r.demarrage)).toFixed(0)} ms (cible < 1500 ms)`);
console.log(
  `médiane : mémoire ${mediane(resultats.map((r) => r.rss)).toFixed(0)} Mo RSS, ` +
    `${mediane(resultats.map((r) => r.pss)).toFixed(0)} Mo PSS (cible < 450 Mo)`,
);
await pilote.arreter();
tmp.supprimer();
