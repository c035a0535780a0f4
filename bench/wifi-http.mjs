// The sharing server under wrk beside nginx serving the same bytes from files, then the
// latency of `etat_serveur_wifi` while 8 slow clients download the snapshot.
// Targets: info at least 0.8 of nginx, snapshot at least 0.5, status under 10 ms.
// The two servers are measured in turn, three times, and the median of the three ratios
// is the figure: on a shared machine the load moves between two runs.
// Needs wrk and nginx: installed with apt-get when missing (root or sudo).
//   node bench/wifi-http.mjs [seconds per run, default 5]
import { execFileSync, spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { createServer } from 'node:net';

const DUREE = Number(process.argv[2] ?? 5);
const TOURS = 3;
const CONNEXIONS = 16;

function installerSiAbsent(commande, paquet) {
  try {
    execFileSync('sh', ['-c', `command -v ${commande} || test -x /usr/sbin/${commande}`], { stdio: 'ignore' });
  } catch {
    console.log(`Installation de ${paquet} (apt-get)…`);
    const [programme, ...debut] = process.getuid() === 0 ? ['apt-get'] : ['sudo', 'apt-get'];
    execFileSync(programme, [...debut, 'install', '-y', '--no-install-recommends', paquet], {
      stdio: 'inherit', env: { ...process.env, DEBIAN_FRONTEND: 'noninteractive' },
    });
  }
}

function plusRecent(cible, sources) {
  if (!existsSync(cible)) return false;
  const t = statSync(cible).mtimeMs;
  return sources.every((s) => statSync(s).mtimeMs < t);
}

function construireAide() {
  // The server library and what it needs below it, Linux side only.
  const sources = execFileSync('sh', ['-c', 'ls server/*.cpp server/*.h server/http/*.cpp server/http/*.h commun/*.cpp commun/*.h'])
    .toString().trim().split('\n').filter((s) => !s.endsWith('_windows.cpp'));
  const sortie = 'build-bench/wifi-serveur-bench';
  if (plusRecent(sortie, [...sources, 'bench/wifi-serveur-bench.cpp'])) return sortie;
  mkdirSync('build-bench', { recursive: true });
  console.log('Compilation de bench/wifi-serveur-bench.cpp (-O2)…');
  const { version } = JSON.parse(readFileSync('package.json', 'utf8'));
  execFileSync('g++', ['-std=c++20', '-O2', '-DNDEBUG', `-DVELMOR_VERSION="${version}"`, '-I.', 'bench/wifi-serveur-bench.cpp',
    ...sources.filter((s) => s.endsWith('.cpp')), '-lpthread', '-lz', '-o', sortie], { stdio: 'inherit' });
  return sortie;
}

function portLibre() {
  return new Promise((ok) => {
    const s = createServer().listen(0, '127.0.0.1', () => { const p = s.address().port; s.close(() => ok(p)); });
  });
}

function wrk(url, entetes) {
  const args = ['-t2', `-c${CONNEXIONS}`, `-d${DUREE}s`, '--latency', '-H', 'Connection: close'];
  for (const e of entetes) args.push('-H', e);
  const sortie = execFileSync('wrk', [...args, url]).toString();
  const rps = Number(/Requests\/sec:\s+([\d.]+)/.exec(sortie)?.[1] ?? NaN);
  const m = /99%\s+([\d.]+)(us|ms|s)\b/.exec(sortie);
  const p99 = m ? Number(m[1]) * { us: 0.001, ms: 1, s: 1000 }[m[2]] : NaN;
  const erreurs = /Non-2xx or 3xx responses: (\d+)|Socket errors: .*/.exec(sortie)?.[0] ?? '';
  return { rps, p99, erreurs };
}

installerSiAbsent('wrk', 'wrk');
installerSiAbsent('nginx', 'nginx');
const aide = construireAide();

const dossier = mkdtempSync(join(tmpdir(), 'velmor-wifi-bench-'));
chmodSync(dossier, 0o755);
// Ports of our own, so a running application on 47820 is left alone.
const serveur = spawn(aide, ['servir', dossier, String(await portLibre())], { stdio: ['pipe', 'pipe', 'inherit'] });
const { port, jeton } = JSON.parse(await new Promise((ok) => createInterface({ input: serveur.stdout }).once('line', ok)));

const portNginx = await portLibre();
writeFileSync(join(dossier, 'nginx.conf'), `
worker_processes auto;
user root;
daemon off;
pid ${dossier}/nginx.pid;
error_log ${dossier}/erreurs.log;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path ${dossier}/tmp;
  server {
    listen 127.0.0.1:${portNginx};
    root ${dossier};
    add_header Cache-Control no-store;
    location = /api/wifi/info { default_type "application/json; charset=utf-8"; try_files /info.json =404; }
    location = /api/wifi/snapshot { default_type "application/json; charset=utf-8"; try_files /snapshot.json =404; }
  }
}`);
const nginx = spawn('nginx', ['-c', join(dossier, 'nginx.conf'), '-p', dossier], { stdio: 'inherit' });
await new Promise((ok) => setTimeout(ok, 500));

try {
  const taille = statSync(join(dossier, 'snapshot.json')).size;
  console.log(`wrk : ${CONNEXIONS} connexions, ${DUREE} s par mesure, "Connection: close" ; snapshot de ${(taille / 1e6).toFixed(2)} Mo (5 tables × 2 000 fiches)`);
  const cas = [
    { nom: 'GET /api/wifi/info', chemin: '/api/wifi/info', entetes: [], cible: 0.8 },
    { nom: 'GET /api/wifi/snapshot', chemin: '/api/wifi/snapshot', entetes: [`Authorization: Bearer ${jeton}`], cible: 0.5 },
  ];
  const mediane = (valeurs) => [...valeurs].sort((a, b) => a - b)[Math.floor(valeurs.length / 2)];
  for (const c of cas) {
    console.log(`${c.nom}`);
    const rapports = [];
    for (let tour = 1; tour <= TOURS; tour++) {
      const nous = wrk(`http://127.0.0.1:${port}${c.chemin}`, c.entetes);
      const reference = wrk(`http://127.0.0.1:${portNginx}${c.chemin}`, []);
      rapports.push(nous.rps / reference.rps);
      console.log(`  tour ${tour} : serveur Wi-Fi ${nous.rps.toFixed(0)} req/s (p99 ${nous.p99.toFixed(2)} ms) ${nous.erreurs}` +
        `; nginx ${reference.rps.toFixed(0)} req/s (p99 ${reference.p99.toFixed(2)} ms) ${reference.erreurs}` +
        `; rapport ${rapports.at(-1).toFixed(2)}`);
    }
    console.log(`  rapport médian : ${mediane(rapports).toFixed(2)} (cible ≥ ${c.cible})`);
  }
} finally {
  nginx.kill('SIGQUIT');
  serveur.stdin.end();
  await new Promise((ok) => serveur.once('exit', ok));
}

const lents = JSON.parse(execFileSync(aide, ['lecteurs-lents', String(await portLibre())]).toString());
console.log(`etat_serveur_wifi pendant 8 lectures lentes du snapshot : ${lents.appels} appels, médiane ${lents.mediane_ms.toFixed(3)} ms, p99 ${lents.p99_ms.toFixed(3)} ms, max ${lents.max_ms.toFixed(3)} ms (cible < 10 ms)`);
rmSync(dossier, { recursive: true, force: true });
