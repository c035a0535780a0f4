// The Windows host under Wine, started and stopped again and again, each time answering
// bursts of the page's requests: its files, commands, a shell opening (the stand-in browser)
// and raw requests closed at once by the client. Prints, per host, the answers by status,
// requests left unanswered after 15 s, and how long the stop took once its input closed;
// it stops at the first loss or at a stop still waiting after 30 s.
// Run after make windows: node bench/hote-wine.mjs [hosts, default 30]
import { join } from 'node:path';
import {
  NAVIGATEUR_FACTICE,
  PORT_HOTE,
  cheminWindows,
  demarrerHoteTest,
  dossierTemporaire,
  preparerPrefixe,
  registre,
  statutBrut,
} from '../tests/windows/outils.mjs';

const HOTES = Number(process.argv[2] ?? 30);
const RAFALES = 20;
const hote = `127.0.0.1:${PORT_HOTE}`;

const prefixe = preparerPrefixe();
registre('HKLM\\Software\\Classes\\https\\shell\\open\\command', `"${cheminWindows(NAVIGATEUR_FACTICE)}" "%1"`);
process.env.VELMOR_TRACE_NAVIGATEUR = cheminWindows(join(process.env.VELMOR_WINE_HOME, 'ouvertures.txt'));

const PERDU = 'sans réponse';
const limite = (promesse) => Promise.race([promesse, new Promise((ok) => setTimeout(ok, 15000, PERDU).unref())]);

/** A command sent whole, the client's side closed at once (as a test does), then read to the end. */
function requeteBrute(secret) {
  const corps = JSON.stringify({ commande: 'etat_serveur_wifi', args: {} });
  const tete = `POST /hote/invoke HTTP/1.1\r\nHost: ${hote}\r\nOrigin: http://${hote}\r\nAuthorization: Bearer ${secret}\r\n`;
  return statutBrut(PORT_HOTE, tete, corps).catch(() => 'erreur');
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
  prefixe.fermer();
}
