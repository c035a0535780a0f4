// A guest on the bar's Wi-Fi against the built window's sharing server. The guest speaks from
// other loopback addresses (127.0.0.2 and up), the team's phone from 127.0.0.1:
//  1. invitation codes tried as fast as it can from 8 addresses for 30 s: codes checked per
//     minute (target: the million codes out of reach within an invitation's 15 minutes), then
//     the real code from the phone;
//  2. wrong PINs on Paul's identifier from 8 addresses for 30 s, while Paul signs in from his
//     phone every 2 s (target: always accepted);
//  3. 1,000 slow connections from 127.0.0.2: /api/wifi/info from 127.0.0.1 (target: < 1 s);
//  4. a 1 MiB body on the sign-in route: when the refusal arrives;
//  5. a phone's first visit and reload of the page over a slow Wi-Fi (Chromium's network
//     emulation): bytes and time, beside the same window with neither caching nor compression
//     (VELMOR_WIFI_PAGES_LEGERES=0). Targets: first visit <= 250 KB, reload <= 10 KB.
// Run under a display: xvfb-run -a node bench/wifi-invites.mjs (after make build).
import { request } from 'node:http';
import { connect } from 'node:net';
import { join } from 'node:path';
import { lancerNavigateur } from '../tests/e2e/outils.mjs';
import { AIDES_PAGE, PREMIER_DEMARRAGE, Session, partagerEtInviter, preparerBureau, rejoindreEtPersonnaliser } from '../tests/desktop/outils.mjs';

const DUREE_MS = 30000;
const INVITES = Array.from({ length: 8 }, (_, i) => `127.0.0.${i + 2}`);
const WIFI_LENT = { offline: false, latency: 80, downloadThroughput: (2e6 / 8), uploadThroughput: (1e6 / 8) };

const pause = (ms) => new Promise((ok) => setTimeout(ok, ms));

/** One HTTP exchange from `depuis`; answers status, body and milliseconds. */
function http(port, depuis, methode, chemin, corps, entetes = {}) {
  return new Promise((ok) => {
    const debut = performance.now();
    const donnees = corps === undefined ? undefined : Buffer.from(typeof corps === 'string' ? corps : JSON.stringify(corps));
    const r = request(
      { host: '127.0.0.1', port, localAddress: depuis, method: methode, path: chemin, agent: false,
        headers: { ...entetes, ...(donnees ? { 'Content-Length': donnees.length } : {}) } },
      (rep) => {
        const morceaux = [];
        rep.on('data', (m) => morceaux.push(m));
        rep.on('end', () => ok({ statut: rep.statusCode, corps: Buffer.concat(morceaux).toString(), ms: performance.now() - debut }));
        rep.on('error', () => ok({ statut: 0, corps: '', ms: performance.now() - debut }));
      },
    );
    r.on('error', () => ok({ statut: 0, corps: '', ms: performance.now() - debut }));
    if (donnees) r.write(donnees);
    r.end();
  });
}

const mediane = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)] ?? NaN;
const ms = (x) => `${Math.round(x)} ms`;

/** Calls `essai(adresse)` in 4 loops per guest address for DUREE_MS; counts the statuses. */
async function marteler(essai) {
  const statuts = {};
  const fin = Date.now() + DUREE_MS;
  await Promise.all(INVITES.flatMap((adresse) => Array.from({ length: 4 }, async () => {
    while (Date.now() < fin) {
      const r = await essai(adresse);
      statuts[r.statut] = (statuts[r.statut] ?? 0) + 1;
    }
  })));
  return statuts;
}

async function fenetre(env) {
  const bureau = await preparerBureau({ env: { VELMOR_WIFI_ECOUTE: '127.0.0.1', VELMOR_WIFI_HOTE: 'equipe.test', ...env } });
  const principal = await Session.ouvrir(bureau.pilote, join(bureau.tmp.chemin, 'profil'));
  await principal.executerAsync(`${AIDES_PAGE}${PREMIER_DEMARRAGE}`);
  const { code, port } = await partagerEtInviter(principal);
  // The invitation reaches the server with the next snapshot: its account is asked for, not the
  // code, since wrong codes are limited.
  for (let i = 0; i < 300; i++) {
    if ((await http(port, '127.0.0.1', 'GET', '/api/wifi/salt?identifiant=paul')).statut === 200) break;
    await pause(100);
  }
  return { code, port, fermer: async () => { await principal.fermer().catch(() => undefined); await bureau.fermer(); } };
}

/** A phone's first visit of the join page, then a reload, over the slow Wi-Fi. */
async function poidsDesVisites(navigateur, port) {
  const contexte = await navigateur.newContext({ viewport: { width: 390, height: 844 }, locale: 'fr-FR' });
  const page = await contexte.newPage();
  page.setDefaultTimeout(120000);
  const cdp = await contexte.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', WIFI_LENT);
  let octets = 0;
  cdp.on('Network.loadingFinished', (e) => { octets += e.encodedDataLength; });
  const visite = async (action) => {
    octets = 0;
    const debut = performance.now();
    await action();
    await page.getByLabel("Code d'invitation à 6 chiffres *").waitFor();
    const duree = performance.now() - debut;
    await pause(500);
    return { octets, duree };
  };
  const premiere = await visite(() => page.goto(`http://equipe.test:${port}/rejoindre-equipe`));
  const rechargement = await visite(() => page.reload());
  await contexte.close();
  return { premiere, rechargement };
}

const navigateur = await lancerNavigateur(['--host-resolver-rules=MAP equipe.test 127.0.0.1']);
let leger = await fenetre({});
try {
  const { port, code } = leger;

  // Paul completes his first access before the guest starts: the server's code budget counts every
  // address, so during and after the guessing no invitation is checked for 10 minutes.
  const contexte = await navigateur.newContext({ viewport: { width: 390, height: 844 }, locale: 'fr-FR' });
  const telephone = await contexte.newPage();
  telephone.setDefaultTimeout(60000);
  let connexion = null;
  telephone.on('request', (r) => { if (r.url().endsWith('/api/wifi/login')) connexion = JSON.parse(r.postData() ?? '{}'); });
  await telephone.goto(`http://equipe.test:${port}/rejoindre-equipe?invite=${code}`);
  await rejoindreEtPersonnaliser(telephone);
  const justes = { identifiant: 'paul', pin_hash_hex: connexion.nouveau_pin_hash_hex, mot_de_passe_hash_hex: connexion.nouveau_mdp_hash_hex, device_label: 'Téléphone de Paul' };
  await contexte.close();

  // 1. Invitation codes.
  const codes = await marteler((adresse) =>
    http(port, adresse, 'POST', '/api/wifi/rejoindre', { code: String(Math.floor(Math.random() * 1e6)).padStart(6, '0') }));
  const verifies = codes[404] ?? 0;
  // The server checks 60 codes in any 10 minutes, whatever the addresses.
  const bornePar10Min = 60;
  const vraiCode = await http(port, '127.0.0.1', 'POST', '/api/wifi/rejoindre', { code });
  console.log(`codes d'invitation, 8 adresses invitées pendant ${DUREE_MS / 1000} s : ${verifies} vérifiés, ${codes[429] ?? 0} refusés (429), autres ${JSON.stringify(codes)}`);
  console.log(`  à la limite : au plus ${bornePar10Min} codes vérifiés par 10 minutes avec ${INVITES.length} adresses, soit ${(bornePar10Min / 10).toFixed(1)} par minute ; sur les 15 minutes d'une invitation au plus ${2 * bornePar10Min} sur 1 000 000 (${((2 * bornePar10Min) / 1e4).toFixed(4)} %)`);
  console.log(`  (avant : 97 447 codes en 30 s depuis 8 adresses, tout le million en 5 minutes environ)`);
  console.log(`  un code depuis le téléphone (127.0.0.1) juste après : ${vraiCode.statut} en ${ms(vraiCode.ms)} (la limite du serveur vaut pour toutes les adresses)`);

  // 2. PINs, with Paul's digests taken from his first access above.
  const essaisPaul = [];
  let fini = false;
  const paul = (async () => {
    while (!fini) {
      essaisPaul.push(await http(port, '127.0.0.1', 'POST', '/api/wifi/login', justes));
      await pause(2000);
    }
  })();
  const pins = await marteler(async (adresse) => {
    const r = await http(port, adresse, 'POST', '/api/wifi/login', { identifiant: 'paul', pin_hash_hex: Math.random().toString(16).slice(2).padEnd(64, '0') });
    // Checked and wrong, or refused unchecked from a locked address.
    return { statut: r.corps.includes('Code PIN incorrect') ? 'PIN faux' : r.corps.includes('Trop de tentatives') ? 'adresse bloquée' : r.statut };
  });
  fini = true;
  await paul;
  const accepte = essaisPaul.filter((r) => r.statut === 200).length;
  console.log(`PIN de Paul devinés depuis 8 adresses pendant ${DUREE_MS / 1000} s : ${JSON.stringify(pins)}`);
  console.log(`  connexions de Paul depuis son téléphone pendant ce temps : ${accepte}/${essaisPaul.length} acceptées, médiane ${ms(mediane(essaisPaul.map((r) => r.ms)))}, pire ${ms(Math.max(...essaisPaul.map((r) => r.ms)))}`);

  // 3. 1,000 slow connections from one address.
  const lentes = [];
  for (let i = 0; i < 1000; i++) {
    const s = connect({ host: '127.0.0.1', port, localAddress: '127.0.0.2' });
    s.on('error', () => undefined);
    s.on('connect', () => s.write('GET / HTTP/1.1\r\nX-Lent: '));
    lentes.push(s);
  }
  const goutte = setInterval(() => { for (const s of lentes) if (!s.destroyed) s.write('a'); }, 2000);
  await pause(2000);
  const infos = [];
  for (let i = 0; i < 30; i++) {
    infos.push(await http(port, '127.0.0.1', 'GET', '/api/wifi/info'));
    await pause(200);
  }
  const encoreOuvertes = lentes.filter((s) => !s.destroyed).length;
  clearInterval(goutte);
  for (const s of lentes) s.destroy();
  console.log(`1 000 connexions lentes depuis 127.0.0.2 (${encoreOuvertes} encore ouvertes côté invité) : /api/wifi/info depuis 127.0.0.1 ${infos.filter((r) => r.statut === 200).length}/30 réponses 200, médiane ${ms(mediane(infos.map((r) => r.ms)))}, pire ${ms(Math.max(...infos.map((r) => r.ms)))}`);

  // 4. A 1 MiB body on the sign-in route.
  const gros = await http(port, '127.0.0.2', 'POST', '/api/wifi/login', '{' + ' '.repeat(1 << 20) + '}');
  console.log(`corps de 1 Mio sur /api/wifi/login : ${gros.statut} en ${ms(gros.ms)} (${gros.corps})`);

  // 5. A phone's visits, light pages, then today's.
  const legeres = await poidsDesVisites(navigateur, port);
  await leger.fermer();
  leger = null;
  const brut = await fenetre({ VELMOR_WIFI_PAGES_LEGERES: '0' });
  const aujourdhui = await poidsDesVisites(navigateur, brut.port);
  await brut.fermer();
  const ko = (o) => `${(o / 1000).toFixed(1)} ko`;
  console.log(`Wi-Fi lent émulé (2 Mbit/s, 80 ms) — page de rejoindre d'un téléphone :`);
  console.log(`  première visite : ${ko(legeres.premiere.octets)} en ${ms(legeres.premiere.duree)} (cible <= 250 ko) ; sans cache ni compression : ${ko(aujourdhui.premiere.octets)} en ${ms(aujourdhui.premiere.duree)}`);
  console.log(`  rechargement : ${ko(legeres.rechargement.octets)} en ${ms(legeres.rechargement.duree)} (cible <= 10 ko) ; sans cache ni compression : ${ko(aujourdhui.rechargement.octets)} en ${ms(aujourdhui.rechargement.duree)}`);
} finally {
  await navigateur.close();
  await leger?.fermer().catch(() => undefined);
}
