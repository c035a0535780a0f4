// The two backup commands of the settings screen; the dialog itself is drawn by the frame.
import { createContext, useContext, useRef } from 'react';
import type { Annonce, DemandeSauvegarde } from './DialogueSauvegarde';

/** Opens the frame's backup dialog. */
export const ContexteSauvegarde = createContext<(d: DemandeSauvegarde) => void>(() => undefined);

export function BoutonsSauvegarde({ onAnnonce, desactive }: { onAnnonce: Annonce; desactive?: boolean }) {
  const ouvrir = useContext(ContexteSauvegarde);
  const choix = useRef<HTMLInputElement>(null);

  async function fichierChoisi(input: HTMLInputElement) {
    const fichier = input.files?.[0];
    input.value = '';
    if (!fichier) return;
    try {
      ouvrir({ mode: 'restauration', texte: await fichier.text(), annoncer: onAnnonce });
    } catch {
      onAnnonce('Phrase secrète incorrecte ou fichier de sauvegarde invalide.', true);
    }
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
        onChange={(e) => void fichierChoisi(e.currentTarget)}
      />
    </div>
  );
}
