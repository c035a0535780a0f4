// A destructive action asked twice: the first click shows what will happen, the second does it.
import { useState, type ReactNode } from 'react';

interface Props {
  libelle: ReactNode;
  /** The question shown before the action runs. */
  question: string;
  onConfirmer: () => void;
  disabled?: boolean;
}

export function BoutonConfirme({ libelle, question, onConfirmer, disabled }: Props) {
  const [demande, setDemande] = useState(false);
  if (!demande)
    return (
      <button type="button" className="velmor-bouton destructif" disabled={disabled} onClick={() => setDemande(true)}>
        {libelle}
      </button>
    );
  return (
    <span className="velmor-confirmation" role="group" aria-label={question}>
      <span>{question}</span>{' '}
      <button
        type="button"
        className="velmor-bouton destructif"
        disabled={disabled}
        onClick={() => {
          setDemande(false);
          onConfirmer();
        }}
      >
        Confirmer
      </button>{' '}
      <button type="button" className="velmor-bouton" onClick={() => setDemande(false)}>
        Annuler
      </button>
    </span>
  );
}
