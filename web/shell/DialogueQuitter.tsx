// The leave-the-form dialog shown when a menu move would drop a changed module form.
import { useRef } from 'react';
import { useDialogueModal } from '../platform/useDialogueModal';

interface Props {
  onContinuer: () => void;
  onQuitter: () => void;
}

export function DialogueQuitter({ onContinuer, onQuitter }: Props) {
  const refContinuer = useRef<HTMLButtonElement>(null);
  const boite = useRef<HTMLDivElement>(null);
  useDialogueModal(boite, onContinuer, refContinuer);
  return (
    <div className="velmor-dialogue-fond" role="presentation">
      <div ref={boite} tabIndex={-1} className="velmor-dialogue" role="alertdialog" aria-modal="true" aria-labelledby="velmor-quitter-titre" aria-describedby="velmor-quitter-texte">
        <h2 id="velmor-quitter-titre">Modifications non enregistrées</h2>
        <p id="velmor-quitter-texte">
          Un formulaire en cours comporte des modifications non enregistrées. Voulez-vous rester sur ce formulaire ou quitter sans enregistrer ?
        </p>
        <div className="velmor-actions">
          <button ref={refContinuer} type="button" className="velmor-bouton" onClick={onContinuer}>
            Continuer la saisie
          </button>
          <button type="button" className="velmor-bouton destructif" onClick={onQuitter}>
            Quitter sans enregistrer
          </button>
        </div>
      </div>
    </div>
  );
}
