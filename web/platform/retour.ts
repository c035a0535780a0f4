// The back request every in-page back button sends; a host may send the same for a hardware key.
import { useEffect, useRef } from 'react';

declare global {
  interface Window {
    /** Set by the shell when a back request changed something; hosts read it to decide whether to exit. */
    __velmorBackHandled?: boolean;
  }
}

export const EVENEMENT_RETOUR = 'velmor-back';
export const EVENEMENT_RETOUR_MODULE = 'velmor-back-module';
export const EVENEMENT_RETOUR_CALENDRIER = 'velmor-back-cal';

export function demanderRetour(): void {
  window.__velmorBackHandled = false;
  window.dispatchEvent(new Event(EVENEMENT_RETOUR));
}

/**
 * Lets a screen consume back steps before the shell moves: `consommer` returns true when it closed
 * something, and the shell then stops there.
 */
export function useRetourModule(consommer: () => boolean): void {
  const ref = useRef(consommer);
  ref.current = consommer;
  useEffect(() => {
    const ecouter = (e: Event) => {
      if (ref.current()) e.preventDefault();
    };
    window.addEventListener(EVENEMENT_RETOUR_MODULE, ecouter);
    return () => window.removeEventListener(EVENEMENT_RETOUR_MODULE, ecouter);
  }, []);
}
