// Checks a register screen runs without knowing any register: given by the shell, built elsewhere.
import type { Valeurs } from '../engine/catalogue';

export interface ControlesModule {
  /** Extra badges of a record, shown in the list's first cell and on the sheet. */
  marques?: (fiche: Valeurs) => readonly string[];
  /**
   * Runs after a successful save with the saved record and a reader of the current mode's tables;
   * a returned text is shown as a warning. It never blocks or undoes the save.
   */
  /**
   * A warning shown in the form while it is filled, before any save: `tables` are read when the
   * form opens, and `texte` turns the typed values and those tables into the warning, if any.
   */
  avertissementSaisie?: {
    tables: readonly string[];
    texte: (valeurs: Valeurs, tables: Readonly<Record<string, readonly Valeurs[]>>) => string | undefined;
  };
  avertissementApresEnregistrement?: (fiche: Valeurs, lire: (table: string) => Promise<Valeurs[]>) => Promise<string | undefined>;
  /** Money a record can take in later (a tab paid back, a bill's rest), offered on its sheet. */
  encaissement?: (fiche: Valeurs) => Encaissement | undefined;
  /** Notes shown under the form while typing (change to give back, what goes on the tab). */
  notesSaisie?: (valeurs: Valeurs) => readonly string[];
  /** A question the form asks about the values typed; the answer changes them. */
  questionSaisie?: (valeurs: Valeurs) => QuestionSaisie | undefined;
}

export interface Encaissement {
  libelle: string;
  montantDefaut: number;
  modes: readonly string[];
  /** The error of an amount, or "". */
  erreur: (montant: number) => string;
  /** The records to write together, in one transaction. */
  ecritures: (montant: number, mode: string, utilisateur: string) => { table: string; valeurs: Valeurs; versionBase?: number }[];
  confirmation: (montant: number, mode: string) => string;
}

export interface QuestionSaisie {
  libelle: string;
  options: readonly string[];
  /** The values to change for a chosen option. */
  reponse: (option: string) => Valeurs;
}
