// The one modal frame of the page: titled and labelled, keyboard kept inside, one backdrop rule.
import { useId, useRef, type MouseEvent, type ReactNode } from 'react';
import { useDialogueModal } from './useDialogueModal';
import './dialogue.css';

export interface DialogueProps {
  /** The visible heading; it names the dialog unless `nom` is given. */
  titre: ReactNode;
  /** Accessible name when it says more than the heading (the A4 preview, the exchange dialogs). */
  nom?: string;
  /** The dialog's lead text, read out as its description. */
  texte?: ReactNode;
  /** Escape and the backdrop do what the dialog's own way out does. */
  onFermer: () => void;
  /** A question that interrupts what the user was doing: announced as an alert. */
  alerte?: boolean;
  /** Size or layout of one kind of dialog. */
  className?: string;
  /** Buttons in the head after the title (action sheet bar, "Fermer"). */
  entete?: ReactNode;
  /** Button placed before the title (the action sheet's "Retour"). */
  avant?: ReactNode;
  children?: ReactNode;
}

const CHAMPS = 'input, select, textarea';

export function Dialogue({ titre, nom, texte, onFermer, alerte, className, entete, avant, children }: DialogueProps) {
  const id = useId();
  const boite = useRef<HTMLDivElement>(null);
  useDialogueModal(boite, onFermer);
  // A click beside a dialog that holds typed values must not throw them away.
  const surFond = (e: MouseEvent) => {
    if (e.target === e.currentTarget && !boite.current?.querySelector(CHAMPS)) onFermer();
  };
  return (
    <div className="velmor-dialogue-fond" role="presentation" onMouseDown={surFond}>
      <div
        ref={boite}
        role={alerte ? 'alertdialog' : 'dialog'}
        aria-modal="true"
        aria-label={nom}
        aria-labelledby={nom ? undefined : `${id}-titre`}
        aria-describedby={texte ? `${id}-texte` : undefined}
        tabIndex={-1}
        className={className ? `velmor-dialogue ${className}` : 'velmor-dialogue'}
      >
        <div className="velmor-dialogue-tete">
          {avant}
          <h2 id={`${id}-titre`}>{titre}</h2>
          {entete}
        </div>
        {texte && <p id={`${id}-texte`}>{texte}</p>}
        {children}
      </div>
    </div>
  );
}
