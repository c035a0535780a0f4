// Checks a register screen runs without knowing any register: given by the shell, built elsewhere.
import type { Valeurs } from '../engine/catalogue';

export interface ControlesModule {
  /** Extra badges of a record, shown in the list's first cell and on the sheet. */
  marques?: (fiche: Valeurs) => readonly string[];
  /**
   * Runs after a successful save with the saved record and a reader of the current mode's tables;
   * a returned text is shown as a warning. It never blocks or undoes the save.
   */
  avertissementApresEnregistrement?: (fiche: Valeurs, lire: (table: string) => Promise<Valeurs[]>) => Promise<string | undefined>;
}
