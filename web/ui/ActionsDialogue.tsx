// The footer of every dialog: Cancel first, the dialog's own buttons, a form's submit last.
import type { ReactNode } from 'react';

interface Props {
  onAnnuler?: () => void;
  /** Label of the submit button of the dialog's form. */
  valider?: string;
  /** While the dialog's work runs, neither Cancel nor submit answers. */
  enCours?: boolean;
  children?: ReactNode;
}

export function ActionsDialogue({ onAnnuler, valider, enCours, children }: Props) {
  return (
    <div className="velmor-dialogue-actions">
      {onAnnuler && (
        <button type="button" className="velmor-bouton" disabled={enCours} onClick={onAnnuler}>
          Annuler
        </button>
      )}
      {children}
      {valider && (
        <button type="submit" className="velmor-bouton primaire" disabled={enCours}>
          {valider}
        </button>
      )}
    </div>
  );
}
