// Sharing at rest: the desktop window holds 10,000 records and shares them with one phone; nothing
// changes for 60 s. Prints the CPU the host processes use (target < 5 % of one core) beside the same
// window idle without sharing, and the bytes the phone downloads per minute (target: info requests
// only) beside what one snapshot weighs.
// Run under a display: xvfb-run -a node bench/partage.mjs (after make build).
import { join } from 'node:path';
import { lancerNavigateur } from '../tests/e2e/outils.mjs';
import { TICKS, arbre, ticksCpu } from './processus.mjs';
import { AIDES_PAGE, PREMIER_DEMARRAGE, Session, partagerEtInviter, preparerBureau, processusHote, rejoindreEtPersonnaliser } from '../tests/desktop/outils.mjs';

const N = 10000;
const DUREE_MS = 60000;

async function cpuPendant(dossier, ms) {
  const pids = arbre(processusHote(dossier));
  const avant = ticksCpu(pids);
  await new Promise((ok) => setTimeout(ok, ms));
  return ((ticksCpu(pids) - avant) / TICKS / (ms / 1000)) * 100;
}

const bureau = await preparerBureau({ env: { VELMOR_WIFI_ECOUTE: '127.0.0.1', VELMOR_WIFI_HOTE: 'equipe.test' } });
const dossier = join(bureau.tmp.chemin, 'profil');
const principal = await Session.ouvrir(bureau.pilote, dossier);
const navigateur = await lancerNavigateur(['--host-resolver-rules=MAP equipe.test 127.0.0.1']);
try {
  await principal.executerAsync(`${AIDES_PAGE}${PREMIER_DEMARRAGE}
    const base = await new Promise((ok, ko) => { const r = indexedDB.open('velmor_com_velmor_kadro_pro'); r.onsuccess = () => ok(r.result); r.onerror = () => ko(r.error); });
    await new Promise((ok, ko) => {
      const t = base.transaction('carte_boissons', 'readwrite');
      const table = t.objectStore('carte_boissons');
      for (let i = 0; i < ${N}; i++) {
        table.put({ id: 'bench-' + i, op_uuid: 'op-' + i, version_enregistrement: 1, cree_le: '2026-12-01T20:00:00.000Z', modifie_le: '2026-12-01T20:00:00.000Z',
          est_exemple: false, est_formation: false, code_produit: 'PRD-' + i, designation: 'Article ' + i, categorie: 'Bières locales',
          conditionnement: 'Bouteille 65 cl', quantite_stock: i % 50, seuil_alerte: 5, prix_unitaire: 1000, valeur_stock: (i % 50) * 1000,
          date_maj: '01/12/2026', statut: 'Disponible', observations: '' });
      }
      t.oncomplete = ok;
      t.onerror = () => ko(t.error);
    });
    base.close();
    location.reload();`).catch(() => undefined);
  await principal.attendrePage();
  const repos = await cpuPendant(dossier, 20000);

  const { code, port } = await partagerEtInviter(principal);

  // The invitation reaches the server with the next snapshot (10,000 records take a moment). Its
  // account is asked for, not the code: wrong codes are limited per address.
  for (let i = 0; i < 600; i++) {
    const r = await fetch(`http://127.0.0.1:${port}/api/wifi/salt?identifiant=paul`).then((x) => x.json());
    if (r.ok) break;
    await new Promise((ok) => setTimeout(ok, 100));
  }
  const contexte = await navigateur.newContext({ viewport: { width: 390, height: 844 }, locale: 'fr-FR' });
  const telephone = await contexte.newPage();
  telephone.setDefaultTimeout(60000);
  await telephone.goto(`http://equipe.test:${port}/rejoindre-equipe?invite=${code}`);
  await rejoindreEtPersonnaliser(telephone);
  // Let the first exchanges settle before measuring.
  await new Promise((ok) => setTimeout(ok, 10000));

  const recus = [];
  telephone.on('requestfinished', async (r) => {
    const tailles = await r.sizes().catch(() => null);
    if (tailles) recus.push({ chemin: new URL(r.url()).pathname, octets: tailles.responseBodySize + tailles.responseHeadersSize });
  });
  const partage = await cpuPendant(dossier, DUREE_MS);
  const parChemin = {};
  for (const { chemin, octets } of recus) {
    parChemin[chemin] ??= { n: 0, octets: 0 };
    parChemin[chemin].n++;
    parChemin[chemin].octets += octets;
  }
  const jeton = await telephone.evaluate(() => sessionStorage.getItem('velmor-wifi-secondary-token'));
  const snapshot = await (await fetch(`http://127.0.0.1:${port}/api/wifi/snapshot`, { headers: { Authorization: `Bearer ${jeton}` } })).text();

  console.log(`processus de la fenêtre, ${N} fiches, au repos sans partage : ${repos.toFixed(1)} % d'un cœur`);
  console.log(`même fenêtre, partage actif avec un téléphone, rien ne change (${DUREE_MS / 1000} s) : ${partage.toFixed(1)} % d'un cœur (cible < 5 %)`);
  for (const [chemin, { n, octets }] of Object.entries(parChemin)) console.log(`téléphone, ${chemin} : ${n} requêtes, ${octets} octets`);
  const total = Object.values(parChemin).reduce((s, x) => s + x.octets, 0);
  console.log(`téléphone : ${total} octets reçus par minute ; un instantané pèse ${Buffer.byteLength(snapshot)} octets (relevé toutes les 4 s : ${Buffer.byteLength(snapshot) * 15} octets par minute)`);
  await contexte.close();
} finally {
  await navigateur.close();
  await principal.fermer().catch(() => undefined);
  await bureau.fermer();
}
