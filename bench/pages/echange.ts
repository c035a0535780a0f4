// Bench page: a 10,000-record backup exported and restored in Chromium, with the longest main-thread
// task seen during each step.
import { catalogue } from '../../web/engine/catalogue';
import { db, type Fiche } from '../../web/store/base';
import { enregistrerFichier } from '../../web/platform/fichiers';
import { chiffrerSauvegarde, construirePayload, enveloppeEnBase64, restaurerDepuisTexte, texteEnveloppe } from '../../web/exchange/sauvegarde';

let taches: number[] = [];
new PerformanceObserver((l) => {
  for (const e of l.getEntries()) taches.push(e.duration);
}).observe({ type: 'longtask', buffered: false });

/** Runs `travail`, returns its time and the longest task (0 when none reached the 50 ms the browser reports). */
async function mesurer<T>(travail: () => Promise<T>): Promise<{ ms: number; tacheMax: number; resultat: T }> {
  await new Promise((ok) => setTimeout(ok, 100));
  taches = [];
  const t0 = performance.now();
  const resultat = await travail();
  const ms = performance.now() - t0;
  await new Promise((ok) => setTimeout(ok, 100));
  return { ms, tacheMax: Math.max(0, ...taches), resultat };
}

const PHRASE = 'bench-phrase';
let base64 = '';

(window as unknown as { __bench: unknown }).__bench = {
  async remplir(n: number) {
    const now = new Date().toISOString();
    for (const [k, m] of catalogue.entries()) {
      const fiches: Fiche[] = [];
      for (let i = 0; i < n / catalogue.length; i++) {
        const valeurs = Object.fromEntries(m.champs.map((c) => [c.cle, c.type === 'montant' || c.type === 'entier' ? i * 10 + k : `${c.libelle} ${i} — maquis « Chez Tantine »`]));
        fiches.push({ ...valeurs, id: crypto.randomUUID(), op_uuid: crypto.randomUUID(), version_enregistrement: 1 + (i % 4), cree_le: now, modifie_le: now, est_exemple: false, est_formation: false });
      }
      await db.module(m.table).bulkPut(fiches);
    }
  },
  /** Reading, encrypting and writing the file's Base64: everything before the file leaves. */
  async preparer() {
    const m = await mesurer(async () => {
      const payload = await construirePayload({ nomOrganisme: 'Bench' });
      base64 = await enveloppeEnBase64(await chiffrerSauvegarde(payload, PHRASE));
    });
    return { ms: m.ms, tacheMax: m.tacheMax, octets: Math.floor((base64.length * 3) / 4) };
  },
  async telechargementSeul() {
    const m = await mesurer(() => enregistrerFichier('kpr-sauvegarde-bench.velmor.json', 'application/json', base64, false));
    return { ms: m.ms, tacheMax: m.tacheMax };
  },
  async restaurer() {
    const texte = atob(base64);
    const m = await mesurer(() => restaurerDepuisTexte(texte, PHRASE, 'bench'));
    return { ms: m.ms, tacheMax: m.tacheMax, lignes: m.resultat.lignesRestaurees };
  },
  /** Reference: what writing and reading the same file in one go would cost the page. */
  async reference() {
    const texte = atob(base64);
    const e = await chiffrerSauvegarde({ x: 1 }, PHRASE, 1);
    const grand = { ...e, donnees: Uint8Array.from(JSON.parse(texte).donnees as number[]) };
    const ecrire = await mesurer(async () => JSON.stringify({ ...grand, sel: [...grand.sel], iv: [...grand.iv], donnees: [...grand.donnees] }, null, 2));
    const lire = await mesurer(async () => JSON.parse(texte));
    const tranches = await mesurer(async () => texteEnveloppe(grand).length);
    return { ecrire: ecrire.ms, lire: lire.ms, tranchesEnUnBloc: tranches.ms };
  },
};
