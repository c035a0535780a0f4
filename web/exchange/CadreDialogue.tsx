// The frame of the exchange dialogs: a modal whose accessible name differs from its visible title.
import { useEffect, useRef, type ReactNode } from 'react';
import './echange.css';

interface Props {
  nom: string;
  onEchap: () => void;
  large?: boolean;
  children: ReactNode;
}

export function CadreDialogue({ nom, onEchap, large, children }: Props) {
  const boite = useRef<HTMLDivElement>(null);
  useEffect(() => {
    // Keyboard users land inside the dialog at once.
    boite.current?.querySelector<HTMLElement>('input, button')?.focus();
  }, []);
  return (
    <div className="velmor-dialogue-fond" role="presentation">
      <div
        ref={boite}
        role="dialog"
        aria-modal="true"
        aria-label={nom}
        className={`velmor-dialogue velmor-dialogue-echange${large ? ' velmor-dialogue-conflit' : ''}`}
        onKeyDown={(e) => {
          if (e.key === 'Escape') {
            e.stopPropagation();
            onEchap();
          }
        }}
      >
        {children}
      </div>
    </div>
  );
}
