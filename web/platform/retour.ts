// The back request every in-page back button sends; a host may send the same for a hardware key.
import { useEffect, useRef } from 'react';
import { hoteCourant } from './hoteCourant';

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

/**
 * In a plain browser the browser's own Back would leave the page, unsaved form and all. While the
 * frame is shown, one history entry of ours sits on top: Back pops it, becomes an in-page back
 * step, and the entry is put back whenever the page still had something to close or go back to.
 * With nothing left, the next Back leaves as usual. A changed form also guards closing the tab.
 * `position` changes with every in-page move, so the entry comes back after one.
 */
export function useRetourNavigateur(actif: boolean, position: unknown, formulaireModifie: boolean): void {
  const arme = useRef(false);
  const navigateur = actif && hoteCourant().genre === 'navigateur';
  useEffect(() => {
    if (!navigateur || arme.current) return;
    history.pushState({ velmorRetour: true }, '');
    arme.current = true;
  }, [navigateur, position]);
  useEffect(() => {
    if (!navigateur) return;
    const surPop = () => {
      arme.current = false;
      demanderRetour();
      if (window.__velmorBackHandled) {
        history.pushState({ velmorRetour: true }, '');
        arme.current = true;
      }
    };
    window.addEventListener('popstate', surPop);
    return () => window.removeEventListener('popstate', surPop);
  }, [navigateur]);
  useEffect(() => {
    if (!navigateur || !formulaireModifie) return;
    const surDepart = (e: BeforeUnloadEvent) => {
      e.preventDefault();
      e.returnValue = '';
    };
    window.addEventListener('beforeunload', surDepart);
    return () => window.removeEventListener('beforeunload', surDepart);
  }, [navigateur, formulaireModifie]);
}
