// The two backup commands of the settings screen; the dialog itself is drawn by the frame.
import { createContext, useContext, useRef } from 'react';
import type { Annonce, DemandeSauvegarde } from './DialogueSauvegarde';

/** Opens the frame's backup dialog. */
export const ContexteSauvegarde = createContext<(d: DemandeSauvegarde) => void>(() => undefined);

export function BoutonsSauvegarde({ onAnnonce, desactive }: { onAnnonce: Annonce; desactive?: boolean }) {
  const ouvrir = useContext(ContexteSauvegarde);
  const choix = useRef<HTMLInputElement>(null);

  function fichierChoisi(input: HTMLInputElement) {
    const fichier = input.files?.[0];
    input.value = '';
    // Read where it is parsed: the page never holds a large file's text.
    if (fichier) ouvrir({ mode: 'restauration', contenu: fichier, annoncer: onAnnonce });
  }

  return (
    <div className="velmor-actions">
      <button type="button" className="velmor-bouton" disabled={desactive} onClick={() => ouvrir({ mode: 'export', annoncer: onAnnonce })}>
        Exporter sauvegarde AES-256-GCM
      </button>
      <button type="button" className="velmor-bouton" disabled={desactive} onClick={() => choix.current?.click()}>
        Restaurer sauvegarde
      </button>
      <input
        ref={choix}
        type="file"
        accept="application/json,.json"
        hidden
        aria-label="Restaurer sauvegarde"
        onChange={(e) => fichierChoisi(e.currentTarget)}
      />
    </div>
  );
}
