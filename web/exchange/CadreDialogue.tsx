// The frame of the exchange dialogs: a modal whose accessible name differs from its visible title.
import { useRef, type ReactNode } from 'react';
import { useDialogueModal } from '../platform/useDialogueModal';
import './echange.css';

interface Props {
  nom: string;
  onEchap: () => void;
  large?: boolean;
  children: ReactNode;
}

export function CadreDialogue({ nom, onEchap, large, children }: Props) {
  const boite = useRef<HTMLDivElement>(null);
  useDialogueModal(boite, onEchap);
  return (
    <div className="velmor-dialogue-fond" role="presentation">
      <div
        ref={boite}
        role="dialog"
        aria-modal="true"
        aria-label={nom}
        tabIndex={-1}
        className={`velmor-dialogue velmor-dialogue-echange${large ? ' velmor-dialogue-conflit' : ''}`}
      >
        {children}
      </div>
    </div>
  );
}
