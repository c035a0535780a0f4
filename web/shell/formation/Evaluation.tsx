// The open quiz of one register: five questions, one radio group each.
import { useEffect, useRef } from 'react';
import type { DefinitionModule } from '../../engine/modele';
import type { Reponses } from './evaluation';
import { NOMBRE_QUESTIONS, type Question } from './questions';

interface Props {
  module: DefinitionModule;
  questions: readonly Question[];
  reponses: Reponses;
  enCours: boolean;
  onRepondre: (questionId: string, index: number) => void;
  onAnnuler: () => void;
  onCorriger: () => void;
}

export function Evaluation({ module, questions, reponses, enCours, onRepondre, onAnnuler, onCorriger }: Props) {
  const titre = useRef<HTMLHeadingElement>(null);
  useEffect(() => {
    // The quiz opens above the cards: bring it into view and start keyboard users there.
    titre.current?.scrollIntoView?.({ block: 'start' });
    titre.current?.focus();
  }, [module.id]);
  return (
    <form
      className="velmor-carte velmor-evaluation"
      aria-label={`Évaluation ${module.nom}`}
      onSubmit={(e) => {
        e.preventDefault();
        onCorriger();
      }}
    >
      <h2 ref={titre} tabIndex={-1}>{`Évaluation vérifiée — ${module.nom} (notée sur 20)`}</h2>
      {questions.map((q, n) => (
        <fieldset key={q.id} className="velmor-question">
          <legend>{`Question ${n + 1}/${NOMBRE_QUESTIONS} — ${q.enonce}`}</legend>
          {q.options.map((option, i) => (
            <label key={i} className="velmor-option">
              <input
                type="radio"
                name={`${module.id}-${q.id}`}
                checked={reponses[q.id] === i}
                onChange={() => onRepondre(q.id, i)}
              />
              <span>{option}</span>
            </label>
          ))}
        </fieldset>
      ))}
      <div className="velmor-actions">
        <button type="button" className="velmor-bouton" onClick={onAnnuler}>
          Annuler
        </button>
        <button type="submit" className="velmor-bouton primaire" disabled={enCours}>
          Corriger et noter (/20)
        </button>
      </div>
    </form>
  );
}
