// A phone's copy of the tables when the session's storage is too small for them: its own IndexedDB
// database, one entry, replaced whole. It lives as long as the session does: the client forgets it
// when the session ends, and at a start without a session.
import Dexie, { type Table } from 'dexie';
import type { ReserveTables, RepereCopie } from './stockageEquipe';
import type { Tables } from './fileHorsLigne';

interface Entree {
  cle: string;
  repere: RepereCopie;
  tables: Tables;
}

const CLE = 'copie';

class BaseReserve extends Dexie {
  copie!: Table<Entree, string>;
  constructor() {
    super('velmor_copie_equipe');
    this.version(1).stores({ copie: 'cle' });
  }
}

export function reserveNavigateur(): ReserveTables | undefined {
  if (typeof indexedDB === 'undefined') return undefined;
  let base: BaseReserve | null = null;
  const ouvrir = () => (base ??= new BaseReserve());
  return {
    async lire() {
      try {
        const e = await ouvrir().copie.get(CLE);
        return e ? { repere: e.repere, tables: e.tables } : null;
      } catch {
        return null;
      }
    },
    async ecrire(repere, tables) {
      try {
        await ouvrir().copie.put({ cle: CLE, repere, tables });
        return true;
      } catch {
        return false;
      }
    },
    async oublier() {
      try {
        await ouvrir().copie.clear();
      } catch {
        // Nothing kept, or nothing that can be reached: either way nothing to read back.
      }
    },
  };
}
