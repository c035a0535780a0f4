// The leave-the-form dialog shown when a menu move would drop a changed module form.
import { useEffect, useRef } from 'react';

interface Props {
  onContinuer: () => void;
  onQuitter: () => void;
}

export function DialogueQuitter({ onContinuer, onQuitter }: Props) {
  const refContinuer = useRef<HTMLButtonElement>(null);
  useEffect(() => refContinuer.current?.focus(), []);
  return (
    <div className="velmor-dialogue-fond" role="presentation">
      <div className="velmor-dialogue" role="alertdialog" aria-modal="true" aria-labelledby="velmor-quitter-titre" aria-describedby="velmor-quitter-texte">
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
