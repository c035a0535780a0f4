// Checks a register screen runs without knowing any register: given by the shell, built elsewhere.
import type { ComponentType } from 'react';
import type { CheminEcriture } from '../engine/ecriture';
import type { Valeurs } from '../engine/modele';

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
  /**
   * A question asked before a save whose values look mistaken (an amount paid far above the total);
   * the record is written only once it is answered yes. Undefined when there is nothing to ask.
   */
  confirmationAvantEnregistrement?: (fiche: Valeurs) => string | undefined;
  /** An action a record's sheet offers beyond the register's own (money taken in later). */
  actionFiche?: ActionFiche;
  /** Notes shown under the form while typing (change to give back, what goes on the tab). */
  notesSaisie?: (valeurs: Valeurs) => readonly string[];
  /** A question the form asks about the values typed; the answer changes them. */
  questionSaisie?: (valeurs: Valeurs) => QuestionSaisie | undefined;
}

/** A sheet action: its button's label for a record, and the dialog that button opens. */
export interface ActionFiche {
  /** The label, or undefined when this record (or this write path) offers none. */
  libelle: (fiche: Valeurs, chemin: CheminEcriture) => string | undefined;
  Dialogue: ComponentType<DialogueActionFiche>;
}

export interface DialogueActionFiche {
  fiche: Valeurs;
  chemin: CheminEcriture;
  /** Who acts, named as the records name the signed-in person (a bill's "Serveuse / Bar"). */
  utilisateur: string;
  onFermer: () => void;
  /** After a write: the record as written, and the message the screen shows. */
  onFait: (fiche: Valeurs, message: string) => void;
}

export interface QuestionSaisie {
  libelle: string;
  options: readonly string[];
  /** The values to change for a chosen option. */
  reponse: (option: string) => Valeurs;
}
