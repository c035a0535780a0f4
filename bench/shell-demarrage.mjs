// Boot of the built page to the painted home screen with 10,000 records in the registers (Chromium).
// Target: under 1 s. Run `npm run build` first.
import { environnement } from '../tests/e2e/outils.mjs';
import { mediane } from './outils.mjs';

const TOTAL = 10000;
const ESSAIS = 7;

const env = await environnement();
try {
  const { page, contexte } = await env.ouvrirPage();
  // Records the moment the home total first shows, at the next frame (painted).
  await contexte.addInitScript(() => {
    new MutationObserver((_m, obs) => {
      if (document.querySelector('[data-testid="total-enregistrements"]')) {
        obs.disconnect();
        requestAnimationFrame(() => (window.__accueilPeint = performance.now()));
      }
    }).observe(document, { subtree: true, childList: true, characterData: true });
  });
  const mesurer = async () => {
    const durees = [];
    for (let i = 0; i < ESSAIS; i++) {
      await page.reload();
      await page.waitForFunction(() => window.__accueilPeint !== undefined, null, { timeout: 30000 });
      durees.push(await page.evaluate(() => window.__accueilPeint));
    }
    return durees;
  };
  const rapport = (n, durees) =>
    `démarrage → accueil peint avec ${n} fiches : médiane ${mediane(durees).toFixed(0)} ms, ` +
    `min ${Math.min(...durees).toFixed(0)} ms, max ${Math.max(...durees).toFixed(0)} ms sur ${ESSAIS}`;

  await page.getByLabel('Identifiant du Propriétaire *').fill('gerante');
  await page.getByLabel('Code PIN personnel (6 chiffres) *').fill('482915');
  await page.getByRole('button', { name: 'Créer le compte et démarrer' }).click();
  await page.getByTestId('total-enregistrements').waitFor();
  console.log(rapport(0, await mesurer()));

  await page.evaluate(async (total) => {
    const base = await new Promise((ok, ko) => {
      const r = indexedDB.open('velmor_com_velmor_kadro_pro');
      r.onsuccess = () => ok(r.result);
      r.onerror = () => ko(r.error);
    });
    const tables = ['carte_boissons', 'tables_additions', 'clients_habitues', 'appro_casiers', 'caisse_maquis'];
    const t = base.transaction(tables, 'readwrite');
    const maintenant = new Date().toISOString();
    for (let i = 0; i < total; i++) {
      const table = tables[i % tables.length];
      t.objectStore(table).put({
        id: `bench-${i}`,
        op_uuid: `op-bench-${i}`,
        version_enregistrement: 1,
        cree_le: maintenant,
        modifie_le: maintenant,
        est_exemple: false,
        est_formation: false,
        designation: `Article ${i}`,
        nom_complet: `Client ${i}`,
        quantite: i % 7,
        prix_unitaire: 500 + (i % 40) * 250,
        statut: 'Disponible',
      });
    }
    await new Promise((ok, ko) => {
      t.oncomplete = ok;
      t.onerror = () => ko(t.error);
    });
    base.close();
  }, TOTAL);

  const durees = await mesurer();
  const total = await page.getByTestId('total-enregistrements').textContent();
  if (total !== String(TOTAL)) throw new Error(`total affiché ${total}, attendu ${TOTAL}`);
  console.log(`${rapport(TOTAL, durees)} (cible < 1000 ms)`);
  await contexte.close();
} finally {
  await env.fermer();
}
