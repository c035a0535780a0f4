// Every way out of a phone's session (banner, header, drawers) goes through here: with operations
// still queued it asks first, since they only leave after a full sign-in again, and offers to lock
// instead: the session stays, they leave with the Wi-Fi, and the PIN alone resumes.
import { useCallback, useState } from 'react';
import { DialogueDeconnexion } from './DialogueDeconnexion';

export interface SessionEquipe {
  etat(): { enAttente: number };
  deconnecter(): Promise<void>;
  /** False when this phone cannot check a PIN. */
  verrouiller?(): boolean;
}

export function useDeconnexionEquipe(client: () => SessionEquipe) {
  const [enAttente, setEnAttente] = useState(0);
  const demander = useCallback(() => {
    const n = client().etat().enAttente;
    if (n > 0) setEnAttente(n);
    else void client().deconnecter();
  }, [client]);
  const dialogue =
    enAttente > 0 ? (
      <DialogueDeconnexion
        enAttente={enAttente}
        onRester={() => setEnAttente(0)}
        onVerrouiller={
          client().verrouiller
            ? () => {
                setEnAttente(0);
                if (!client().verrouiller?.()) void client().deconnecter();
              }
            : undefined
        }
        onDeconnecter={() => {
          setEnAttente(0);
          void client().deconnecter();
        }}
      />
    ) : null;
  return { demander, dialogue };
}
