// The phone's sharing client in the shell: created once, mirrored into the shell state, exchanging
// every 4 seconds while a collaborator is signed in.
import { useCallback, useEffect, useRef, type Dispatch } from 'react';
import type { Action } from './etat';
import { creerClientEquipe, type ClientEquipe } from '../sharing/clientEquipe';

export const PERIODE_ECHANGE_MS = 4000;

export function useClientEquipe(envoyer: Dispatch<Action>, connecte: boolean): () => ClientEquipe {
  const ref = useRef<ClientEquipe | null>(null);
  const client = useCallback(() => {
    if (!ref.current) {
      ref.current = creerClientEquipe({
        surChangement: (etat) => envoyer({ type: 'clientEquipe', client: etat }),
        surConflit: (c) => envoyer({ type: 'conflitsAjoutes', conflits: [c] }),
      });
    }
    return ref.current;
  }, [envoyer]);

  useEffect(() => {
    if (!connecte) return;
    const minuterie = setInterval(() => void client().echangePeriodique(), PERIODE_ECHANGE_MS);
    return () => clearInterval(minuterie);
  }, [connecte, client]);

  return client;
}
