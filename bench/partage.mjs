// Sharing at rest: the desktop window holds 10,000 records and shares them with one phone; nothing
// changes for 60 s. Prints the CPU the host processes use (target < 5 % of one core) beside the same
// window idle without sharing, and the bytes the phone downloads per minute (target: info requests
// only) beside what one snapshot weighs.
// Run under a display: xvfb-run -a node bench/partage.mjs (after make build).
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { lancerNavigateur } from '../tests/e2e/outils.mjs';
import { AIDES_PAGE, Session, demarrerPilote, dossierTemporaire, processusHote } from '../tests/desktop/outils.mjs';

const N = 10000;
const DUREE_MS = 60000;
const TICKS = 100; // clock ticks per second on Linux

/** Every process below the host: the window, then WebKit's web and network processes. */
function arbre(racines) {
  const parents = new Map();
  for (const nom of readdirSync('/proc')) {
    if (!/^\d+$/.test(nom)) continue;
    try {
      const stat = readFileSync(`/proc/${nom}/stat`, 'utf8');
      parents.set(Number(nom), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // gone meanwhile
    }
  }
  const tous = new Set(racines);
  for (let change = true; change; ) {
    change = false;
    for (const [pid, ppid] of parents) if (tous.has(ppid) && !tous.has(pid)) (tous.add(pid), (change = true));
  }
  return [...tous];
}

function ticksCpu(pids) {
  let total = 0;
  for (const pid of pids) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const champs = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      total += Number(champs[11]) + Number(champs[12]);
    } catch {
      // gone meanwhile
    }
  }
  return total;
}

async function cpuPendant(dossier, ms) {
  const pids = arbre(processusHote(dossier));
  const avant = ticksCpu(pids);
  await new Promise((ok) => setTimeout(ok, ms));
  return ((ticksCpu(pids) - avant) / TICKS / (ms / 1000)) * 100;
}

const tmp = dossierTemporaire('velmor-bench-');
const pilote = await demarrerPilote({ HOME: join(tmp.chemin, 'maison'), XDG_DATA_HOME: join(tmp.chemin, 'donnees'), VELMOR_WIFI_ECOUTE: '127.0.0.1' });
const dossier = join(tmp.chemin, 'profil');
const principal = await Session.ouvrir(pilote, dossier);
const navigateur = await lancerNavigateur(['--host-resolver-rules=MAP equipe.test 127.0.0.1']);
try {
  await principal.executerAsync(`${AIDES_PAGE}
    await attendre(() => texte().includes("Initialisation de l'appareil maître"), 'assistant');
    saisir('Identifiant du Propriétaire', 'Awa');
    saisir('Code PIN personnel', '482915');
    cliquer('Créer le compte et démarrer');
    await attendre(() => bouton('Charger des exemples (5 modules)'), 'accueil');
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

  const { code, port } = await principal.executerAsync(`${AIDES_PAGE}
    await attendre(() => bouton('Équipe'), 'cadre');
    cliquer('Équipe');
    await attendre(() => bouton('Activer le partage Wi-Fi local'), 'équipe');
    cliquer('Activer le partage Wi-Fi local');
    await attendre(() => /Actif · http/.test(texte()), 'partage actif');
    saisir('Nom complet', 'Paul Mba');
    saisir('Identifiant', 'paul');
    saisir('Mot de passe', 'secret1');
    saisir('PIN (6 chiffres)', '246810');
    cliquer('Créer collaborateur & invitation 15 min');
    await attendre(() => document.querySelector('.velmor-code-invitation'), 'invitation');
    return { code: document.querySelector('.velmor-code-invitation').textContent.trim(), port: Number(/Actif · http:\\/\\/[^:]+:(\\d+)/.exec(texte())[1]) };`);

  // The invitation reaches the server with the next snapshot (10,000 records take a moment).
  for (let i = 0; i < 600; i++) {
    const r = await fetch(`http://127.0.0.1:${port}/api/wifi/rejoindre`, { method: 'POST', body: JSON.stringify({ code }) }).then((x) => x.json());
    if (r.ok) break;
    await new Promise((ok) => setTimeout(ok, 100));
  }
  const contexte = await navigateur.newContext({ viewport: { width: 390, height: 844 }, locale: 'fr-FR' });
  const telephone = await contexte.newPage();
  telephone.setDefaultTimeout(60000);
  await telephone.goto(`http://equipe.test:${port}/rejoindre-equipe?invite=${code}`);
  await telephone.getByRole('button', { name: "Valider le code d'invitation" }).click();
  await telephone.getByLabel('Mot de passe initial (remis par le Propriétaire) *').fill('secret1');
  await telephone.getByLabel('Code PIN initial à 6 chiffres *').fill('246810');
  await telephone.getByLabel('Nouveau mot de passe personnel (6+ car.) *').fill('nouveau1');
  await telephone.getByLabel('Confirmer le nouveau mot de passe *').fill('nouveau1');
  await telephone.getByLabel('Nouveau PIN (6 chiffres) *').fill('135790');
  await telephone.getByLabel('Confirmer le nouveau PIN *').fill('135790');
  await telephone.getByRole('button', { name: "Enregistrer mes accès et ouvrir l'application" }).click();
  await telephone.getByText(/Connecté au Wi-Fi équipe/).waitFor();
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
  await pilote.arreter();
  tmp.supprimer();
}
