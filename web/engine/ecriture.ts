// The module screen reads and writes through one interface; the screen never asks which device it
// runs on. Its implementations live with what they write to (the store, the sharing client).

import type { Valeurs } from './modele';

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
  /** Several records written together, all or none; absent where the path cannot promise that. */
  ecrireEnsemble?(ecritures: readonly { table: string; valeurs: Valeurs; versionBase?: number }[]): Promise<Valeurs[]>;
  /**
   * A writer of records in batches for one import into `table`: each batch all or none, written in
   * call order, automatic codes kept unique across the import; absent where the path writes one
   * record at a time.
   */
  importeur?(table: string): (lot: readonly Valeurs[]) => Promise<Valeurs[]>;
  /** Writes the path accepts at once, still applied in order (bulk import); 1 when absent. */
  ecrituresSimultanees?: number;
  /**
   * Ids of records read whose shown version is not settled with the other devices (a change
   * still queued, or waiting for a choice): marked in lists and left out of totals. None when absent.
   */
  nonSynchronisees?(table: string): readonly string[];
  /** Now, on the clock records are stamped with (a phone uses the principal's); this device's when absent. */
  maintenant?(): Date;
}
