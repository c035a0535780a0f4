// Bench page: exposes the store to the benchmark driver.
import { moduleParId } from '../../web/engine/catalogue';
import { calculerChamps, calculerIndicateurs } from '../../web/engine/modele';
import { db } from '../../web/store/base';
import { enregistrerFiche } from '../../web/store/fiches';
import { empreinteEntree, HASH_INITIAL, verifierJournal } from '../../web/store/journal';
import { uuid } from '../../web/store/crypto';

const normaliser = (t: string) => t.normalize('NFD').replace(/\p{M}/gu, '').toLowerCase();

/** Duration of `action` and the longest main-thread task it caused (how long the page froze). */
async function mesurer<T>(action: () => Promise<T>): Promise<{ resultat: T; ms: number; blocageMs: number }> {
  let blocageMs = 0;
  const observateur = new PerformanceObserver((liste) => {
    for (const t of liste.getEntries()) blocageMs = Math.max(blocageMs, t.duration);
  });
  observateur.observe({ type: 'longtask' });
  const t0 = performance.now();
  const resultat = await action();
  const ms = performance.now() - t0;
  // Long-task entries are delivered after the task ends.
  await new Promise((ok) => setTimeout(ok, 100));
  for (const t of observateur.takeRecords()) blocageMs = Math.max(blocageMs, t.duration);
  observateur.disconnect();
  return { resultat, ms, blocageMs };
}

(window as unknown as { __bench: unknown }).__bench = {
  async saves(n: number) {
    const durees: number[] = [];
    for (let i = 0; i < n; i++) {
      const t0 = performance.now();
      await enregistrerFiche('carte_boissons', { designation: `Article ${i}`, quantite_stock: i, prix_unitaire: 500 }, 'bench');
      durees.push(performance.now() - t0);
    }
    return durees;
  },
  async remplirJournal(n: number) {
    await db.journal.clear();
    let prec = HASH_INITIAL;
    const debut = Date.parse('2026-01-01T00:00:00.000Z');
    for (let lot = 0; lot < n; lot += 10000) {
      const entrees = [];
      for (let i = lot; i < Math.min(n, lot + 10000); i++) {
        const base = { horodatage: new Date(debut + i).toISOString(), utilisateur: 'bench', action: 'CREATION', cible: `carte_boissons:${uuid()}`, details: 'version=1', hash_precedent: prec };
        const e = { id: uuid(), ...base, hash_courant: empreinteEntree(base) };
        prec = e.hash_courant;
        entrees.push(e);
      }
      await db.journal.bulkAdd(entrees);
    }
  },
  /** The reference: every entry read in chain order in one request, nothing else. */
  async lire() {
    const m = await mesurer(() => db.journal.orderBy('horodatage').toArray());
    return { total: m.resultat.length, ms: m.ms, blocageMs: m.blocageMs };
  },
  /** The check as it was before batching: one ordered read, then every digest. */
  async lireEtHacher() {
    const m = await mesurer(async () => {
      const entrees = await db.journal.orderBy('horodatage').toArray();
      let attendu = HASH_INITIAL;
      for (const e of entrees) {
        if (e.hash_precedent !== attendu || empreinteEntree(e) !== e.hash_courant) return false;
        attendu = e.hash_courant;
      }
      return true;
    });
    return { intact: m.resultat, ms: m.ms, blocageMs: m.blocageMs };
  },
  async verifier(taille?: number) {
    // With a progress callback, as the journal screen calls it.
    const m = await mesurer(() => verifierJournal({ taille, progression: () => undefined }));
    return { ...m.resultat, ms: m.ms, blocageMs: m.blocageMs };
  },
  async indicateursEtRecherche(terme: string) {
    const m = moduleParId('module1')!;
    const fiches = await db.module(m.table).toArray();
    const t0 = performance.now();
    const n = normaliser(terme);
    const montrees = fiches.filter((f) => Object.values(f).some((v) => normaliser(String(v ?? '')).includes(n)));
    const ind = calculerIndicateurs(m, montrees.map((f) => calculerChamps(m, f)));
    return { ms: performance.now() - t0, total: fiches.length, montrees: montrees.length, ind };
  },
};
