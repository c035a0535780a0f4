// The module screen reads and writes through one interface; the screen never asks which device it
// runs on. The store implementation serves the principal and practice mode.

import type { Valeurs } from './catalogue';
import { lireTable } from '../store/base';
import { enregistrerFiche, supprimerFiches } from '../store/fiches';

export interface ResultatEcriture {
  ok: boolean;
  record?: Valeurs;
  message?: string;
  /** The principal refused the write because its version differs. */
  conflit?: boolean;
}

export interface ResultatSuppression {
  ok: boolean;
  n: number;
  message?: string;
}

export interface CheminEcriture {
  /** Records of a register in the current mode (practice records only in practice mode). */
  lire(table: string): Promise<Valeurs[]>;
  /** Create (no id) or update; `versionBase` is the edited record's version. Faults throw. */
  ecrire(table: string, valeurs: Valeurs, versionBase?: number): Promise<ResultatEcriture>;
  supprimer(table: string, ids: readonly string[]): Promise<ResultatSuppression>;
  /** Writes the path accepts at once, still applied in order (bulk import); 1 when absent. */
  ecrituresSimultanees?: number;
}

const estFormation = (f: Valeurs) => f.est_formation === true;

export function cheminMagasin(utilisateur: string, formation: boolean): CheminEcriture {
  return {
    // The database applies overlapping transactions in the order they were opened.
    ecrituresSimultanees: 32,
    async lire(table) {
      const fiches = (await lireTable(table)) as Valeurs[];
      return fiches.filter((f) => estFormation(f) === formation);
    },
    async ecrire(table, valeurs) {
      const record = (await enregistrerFiche(table, valeurs, utilisateur, formation)) as Valeurs;
      return { ok: true, record };
    },
    async supprimer(table, ids) {
      const n = await supprimerFiches(table, [...ids], utilisateur);
      return { ok: true, n };
    },
  };
}
