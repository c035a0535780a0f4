// Bench page: exposes the store to the benchmark driver.
import { calculerChamps, calculerIndicateurs, moduleParId } from '../../web/engine/catalogue';
import { db } from '../../web/store/base';
import { enregistrerFiche } from '../../web/store/fiches';
import { empreinteEntree, HASH_INITIAL, verifierJournal } from '../../web/store/journal';
import { uuid } from '../../web/store/crypto';

const normaliser = (t: string) => t.normalize('NFD').replace(/\p{M}/gu, '').toLowerCase();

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
        const base = { horodatage: new Date(debut + i).toISOString(), utilisateur: 'bench', action: 'CREATION', cible: `carte_boissons:${i}`, details: 'version=1', hash_precedent: prec };
        const e = { id: uuid(), ...base, hash_courant: empreinteEntree(base) };
        prec = e.hash_courant;
        entrees.push(e);
      }
      await db.journal.bulkAdd(entrees);
    }
  },
  async verifier() {
    const t0 = performance.now();
    const r = await verifierJournal();
    return { ...r, ms: performance.now() - t0 };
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
