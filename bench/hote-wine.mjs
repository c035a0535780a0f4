// The Windows host under Wine, started and stopped again and again, each time answering
// bursts of the page's requests: its files, commands, a shell opening (the stand-in browser)
// and raw requests closed at once by the client. Prints, per host, the answers by status,
// requests left unanswered after 15 s, and how long the stop took once its input closed;
// it stops at the first loss or at a stop still waiting after 30 s.
// Run after make windows: node bench/hote-wine.mjs [hosts, default 30]
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { connect } from 'node:net';
import {
  NAVIGATEUR_FACTICE,
  PORT_HOTE,
  cheminWindows,
  demarrerHoteTest,
  dossierTemporaire,
  environnementWine,
  registre,
} from '../tests/windows/outils.mjs';

const HOTES = Number(process.argv[2] ?? 30);
const RAFALES = 20;
const hote = `127.0.0.1:${PORT_HOTE}`;

const tmp = dossierTemporaire('velmor-wine-');
process.env.VELMOR_WINEPREFIX = join(tmp.chemin, 'prefixe');
process.env.VELMOR_WINE_HOME = join(tmp.chemin, 'maison');
execFileSync('mkdir', ['-p', process.env.VELMOR_WINE_HOME]);
execFileSync('wineboot', ['-i'], { env: environnementWine(), stdio: 'ignore', timeout: 120000 });
registre('HKLM\\Software\\Classes\\https\\shell\\open\\command', `"${cheminWindows(NAVIGATEUR_FACTICE)}" "%1"`);
process.env.VELMOR_TRACE_NAVIGATEUR = cheminWindows(join(tmp.chemin, 'ouvertures.txt'));

const PERDU = 'sans réponse';
const limite = (promesse) => Promise.race([promesse, new Promise((ok) => setTimeout(ok, 15000, PERDU).unref())]);

/** A command sent whole, the client's side closed at once (as a test does), then read to the end. */
function requeteBrute(secret) {
  const corps = JSON.stringify({ commande: 'etat_serveur_wifi', args: {} });
  return new Promise((ok) => {
    const socket = connect(PORT_HOTE, '127.0.0.1', () =>
      socket.end(`POST /hote/invoke HTTP/1.1\r\nHost: ${hote}\r\nOrigin: http://${hote}\r\nAuthorization: Bearer ${secret}\r\nContent-Length: ${corps.length}\r\n\r\n${corps}`),
    );
    let recu = '';
    socket.on('data', (d) => (recu += d));
    socket.on('end', () => ok(Number(/^HTTP\/1\.1 (\d+)/.exec(recu)?.[1] ?? 0)));
    socket.on('error', () => ok('erreur'));
  });
}

let pertes = 0;
let total = 0;
try {
  for (let k = 0; k < HOTES; k++) {
    const dossier = dossierTemporaire();
    const lance = await demarrerHoteTest(join(dossier.chemin, 'donnees'));
    const commande = (nom, args) =>
      fetch(`http://${hote}/hote/invoke`, { method: 'POST', headers: { Authorization: `Bearer ${lance.secret}`, Origin: `http://${hote}` }, body: JSON.stringify({ commande: nom, args }) })
        .then((r) => r.status)
        .catch(() => 'erreur');
    const page = () => fetch(`http://${hote}/`).then((r) => r.arrayBuffer().then(() => r.status)).catch(() => 'erreur');
    const statuts = {};
    for (let j = 0; j < RAFALES; j++) {
      const rafale = await Promise.all(
        [
          ...Array.from({ length: 6 }, page),
          commande('ouvrir_url_externe', { url: `https://wa.me/2250700000000?text=${k}-${j}` }),
          commande('etat_serveur_wifi', {}),
          ...Array.from({ length: 6 }, () => requeteBrute(lance.secret)),
        ].map(limite),
      );
      for (const s of rafale) statuts[s] = (statuts[s] ?? 0) + 1;
    }
    const debut = Date.now();
    lance.processus.stdin.end();
    const code = await Promise.race([lance.fin, new Promise((ok) => setTimeout(ok, 30000, 'toujours en marche').unref())]);
    if (code === 'toujours en marche') lance.processus.kill('SIGKILL');
    dossier.supprimer();
    const perdus = statuts[PERDU] ?? 0;
    pertes += perdus;
    total += RAFALES * 14;
    console.log(`hôte ${k + 1}/${HOTES} : ${JSON.stringify(statuts)} ; arrêt ${code === 'toujours en marche' ? 'BLOQUÉ après 30 s' : `en ${Date.now() - debut} ms (code ${code})`}`);
    if (perdus || code === 'toujours en marche') break;
  }
} finally {
  console.log(`${total} requêtes, ${pertes} sans réponse.`);
  try {
    execFileSync('wineserver', ['-k'], { env: environnementWine() });
  } catch {
    // already gone
  }
  tmp.supprimer();
}
