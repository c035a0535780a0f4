// A busy evening on the bar's Wi-Fi: the real window shares N bills, 5 phones (the real page in
// Chromium) are signed in, and 10 bills a minute are saved through the server, spread over the
// phones. Prints the bytes on the Wi-Fi per minute (all phones), the bytes per saved bill per phone,
// the window's CPU and its longest main-thread stall, beside today's full-snapshot way measured in
// the same run: a phone that downloads the whole snapshot, uncompressed, whenever the revision moves.
// Targets with a year of data: ≤ 20 KB per saved bill per phone, ≤ 1 MB a minute for 5 phones,
// the window under 10 % of a core, no main-thread task over 50 ms.
// Run under a display, after make build: xvfb-run -a node bench/service-charge.mjs [minutes] [sizes]
// (sizes: comma-separated bill counts, default 10000,36000).
import { join } from 'node:path';
import { lancerNavigateur } from '../tests/e2e/outils.mjs';
import { TICKS, arbre, ticksCpu } from './processus.mjs';
import { AIDES_PAGE, PREMIER_DEMARRAGE, Session, partagerEtInviter, preparerBureau, processusHote, rejoindreEtPersonnaliser } from '../tests/desktop/outils.mjs';

const MINUTES = Math.max(0.5, Number(process.argv[2]) || 5);
const TAILLES = (process.argv[3] ?? '10000,36000').split(',').map(Number).filter((n) => n > 0);
const TELEPHONES = 5;
const SAUVEGARDES_PAR_MINUTE = 10;
const CLE_JETON = 'velmor-wifi-secondary-token';
const ko = (o) => `${(o / 1024).toFixed(1)} Ko`;

/** A bill of a realistic size, as the window or a phone stores it. */
function addition(i, jour = '12/12/2026') {
  const quantite = 1 + (i % 6);
  return {
    id: `bench-${i}`, op_uuid: `op-bench-${i}`, version_enregistrement: 1, cree_le: '2026-12-12T20:00:00.000Z', modifie_le: '2026-12-12T20:00:00.000Z',
    est_exemple: false, est_formation: false, numero_ticket: `TAB-2026-${String(i).padStart(5, '0')}`, date_vente: jour,
    numero_table: 'Table 3 — Cabaret', client_nom: `Client habitué numéro ${i % 400}`, code_produit: 'KPR-ART-004', serveuse: 'Grâce',
    quantite, prix_unitaire: 1000, montant_total: quantite * 1000, montant_verse: quantite * 1000, reste_a_payer: 0,
    mode_reglement: 'Espèces', statut: 'Payé', observations: 'Bières bien glacées servies en terrasse pendant le match, client satisfait.',
  };
}

async function mesurer(n, navigateur) {
  const bureau = await preparerBureau({ env: { VELMOR_WIFI_ECOUTE: '127.0.0.1', VELMOR_WIFI_HOTE: 'equipe.test' } });
  const dossier = join(bureau.tmp.chemin, 'profil');
  const principal = await Session.ouvrir(bureau.pilote, dossier);
  const contextes = [];
  try {
    await principal.executerAsync(`${AIDES_PAGE}${PREMIER_DEMARRAGE}
      const fiches = ${JSON.stringify(addition(0))};
      const base = await new Promise((ok, ko) => { const r = indexedDB.open('velmor_com_velmor_kadro_pro'); r.onsuccess = () => ok(r.result); r.onerror = () => ko(r.error); });
      await new Promise((ok, ko) => {
        const t = base.transaction('tables_additions', 'readwrite');
        const table = t.objectStore('tables_additions');
        for (let i = 0; i < ${n}; i++)
          table.put({ ...fiches, id: 'bench-' + i, op_uuid: 'op-bench-' + i, numero_ticket: 'TAB-2026-' + String(i).padStart(5, '0'), client_nom: 'Client habitué numéro ' + (i % 400) });
        t.oncomplete = ok;
        t.onerror = () => ko(t.error);
      });
      base.close();
      location.reload();`).catch(() => undefined);
    await principal.attendrePage();
    const { code, port } = await partagerEtInviter(principal);

    // The first phone joins with its invitation; the others open the page on the same session.
    const telephones = [];
    const premier = await navigateur.newContext({ viewport: { width: 390, height: 844 }, locale: 'fr-FR' });
    contextes.push(premier);
    const page1 = await premier.newPage();
    page1.setDefaultTimeout(120000);
    await page1.goto(`http://equipe.test:${port}/rejoindre-equipe?invite=${code}`);
    // The invitation reaches the server with the next snapshot, which takes a moment with many
    // records: the code is tried again until it is known (a few tries, far under the code budget).
    const validee = page1.getByText('Invitation validée pour Paul Mba.', { exact: false });
    for (let essai = 0; essai < 20 && !(await validee.isVisible()); essai++) {
      await page1.getByRole('button', { name: "Valider le code d'invitation" }).click();
      await validee.waitFor({ timeout: 5000 }).catch(() => undefined);
    }
    await rejoindreEtPersonnaliser(page1, { dejaValidee: true });
    telephones.push(page1);
    const jeton = await page1.evaluate((cle) => sessionStorage.getItem(cle), CLE_JETON);
    for (let i = 1; i < TELEPHONES; i++) {
      const c = await navigateur.newContext({ viewport: { width: 390, height: 844 }, locale: 'fr-FR' });
      contextes.push(c);
      await c.addInitScript(([cle, valeur]) => sessionStorage.getItem(cle) ?? sessionStorage.setItem(cle, valeur), [CLE_JETON, jeton]);
      const p = await c.newPage();
      p.setDefaultTimeout(120000);
      await p.goto(page1.url());
      await p.getByText(/Connecté au Wi-Fi équipe · Paul Mba/).waitFor();
      telephones.push(p);
    }
    await new Promise((ok) => setTimeout(ok, 10000));

    const octets = telephones.map(() => 0);
    telephones.forEach((p, i) =>
      p.on('requestfinished', async (r) => {
        const t = await r.sizes().catch(() => null);
        if (t) octets[i] += t.responseBodySize + t.responseHeadersSize;
      }),
    );
    const pids = arbre(processusHote(dossier));

    /** Saves 10 bills a minute for the run's length while `pendant` plays; the window's figures. */
    async function service(premier, pendant) {
      await principal.executerAsync(`
        window.__pause = 0;
        let t = performance.now();
        window.__minuterie = setInterval(() => { const m = performance.now(); window.__pause = Math.max(window.__pause, m - t - 20); t = m; }, 20);
        return true;`);
      const avant = ticksCpu(pids);
      const debut = Date.now();
      let sauvegardes = 0;
      let fini = false;
      const fond = pendant(() => fini);
      for (let k = 0; Date.now() - debut < MINUTES * 60000; k++) {
        // Saves keep their pace whatever an answer takes.
        await new Promise((ok) => setTimeout(ok, Math.max(0, debut + (k * 60000) / SAUVEGARDES_PAR_MINUTE - Date.now())));
        const i = premier + k;
        const r = await fetch(`http://127.0.0.1:${port}/api/wifi/mutate`, {
          method: 'POST',
          headers: { Authorization: `Bearer ${jeton}`, 'Content-Type': 'application/json' },
          body: JSON.stringify({ type: 'upsert', table: 'tables_additions', op_uuid: `op-service-${i}`, record: addition(i, '14/12/2026') }),
        });
        if (r.ok) sauvegardes++;
        // A waiter taps now and then: no phone locks during the run.
        await telephones[k % TELEPHONES].mouse.move(10 + (k % 50), 10).catch(() => undefined);
      }
      const minutes = (Date.now() - debut) / 60000;
      const cpu = ((ticksCpu(pids) - avant) / TICKS / (minutes * 60)) * 100;
      fini = true;
      await fond;
      await new Promise((ok) => setTimeout(ok, 3000));
      const pause = await principal.executerAsync('clearInterval(window.__minuterie); return window.__pause;');
      return { sauvegardes, minutes, cpu, pause };
    }

    // Today's way, alone: each phone reads the whole snapshot, uncompressed, at every move of the revision.
    let octetsAncien = 0;
    const neuf = await service(n, () => Promise.resolve());
    for (const c of contextes) await c.close().catch(() => undefined);
    const ancien = await service(n + 100000, async (fini) => {
      const entetes = { Authorization: `Bearer ${jeton}`, 'Accept-Encoding': 'identity' };
      let revision = (await fetch(`http://127.0.0.1:${port}/api/wifi/info`, { headers: entetes }).then((r) => r.json())).revision;
      while (!fini()) {
        const info = await fetch(`http://127.0.0.1:${port}/api/wifi/info`, { headers: entetes }).then((r) => r.json()).catch(() => null);
        if (info && info.revision !== revision) {
          revision = info.revision;
          const texte = await fetch(`http://127.0.0.1:${port}/api/wifi/snapshot`, { headers: entetes }).then((r) => r.text());
          octetsAncien += TELEPHONES * Buffer.byteLength(texte);
        }
        await new Promise((ok) => setTimeout(ok, 2000));
      }
    });

    const total = octets.reduce((s, x) => s + x, 0);
    const parBill = (o, r) => ko(o / TELEPHONES / Math.max(1, r.sauvegardes));
    console.log(`\n${n} additions, ${TELEPHONES} téléphones, ${neuf.sauvegardes} additions enregistrées en ${neuf.minutes.toFixed(1)} min (à l'ancienne : ${ancien.sauvegardes} en ${ancien.minutes.toFixed(1)} min)`);
    console.log(`  Wi-Fi, tous les téléphones : ${ko(total / neuf.minutes)} par minute (cible ≤ 1 024 Ko) ; à l'ancienne : ${ko(octetsAncien / ancien.minutes)} par minute`);
    console.log(`  par addition enregistrée et par téléphone : ${parBill(total, neuf)} (cible ≤ 20 Ko) ; à l'ancienne : ${parBill(octetsAncien, ancien)}`);
    console.log(`  fenêtre (et ses processus WebKit) : ${neuf.cpu.toFixed(1)} % d'un cœur (cible < 10 %), à l'ancienne ${ancien.cpu.toFixed(1)} % ; plus long blocage de sa page : ${neuf.pause.toFixed(0)} ms (cible ≤ 50 ms), à l'ancienne ${ancien.pause.toFixed(0)} ms`);
  } finally {
    for (const c of contextes) await c.close().catch(() => undefined);
    await principal.fermer().catch(() => undefined);
    await bureau.fermer();
  }
}

const navigateur = await lancerNavigateur(['--host-resolver-rules=MAP equipe.test 127.0.0.1']);
try {
  for (const n of TAILLES) await mesurer(n, navigateur);
} finally {
  await navigateur.close();
}
