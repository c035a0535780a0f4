// The shell's back step ("velmor-back") and the Escape key over drawers and the leave-the-form dialog.
import { useEffect, useRef, type Dispatch, type RefObject } from 'react';
import { porte, positionPrecedente, regleRetour, type Action, type EtatShell } from './etat';
import type { Conflit } from '../exchange/conflits';
import { EVENEMENT_RETOUR, EVENEMENT_RETOUR_CALENDRIER, EVENEMENT_RETOUR_MODULE } from '../platform/retour';

export function useRetourShell(
  refEtat: RefObject<EtatShell>,
  envoyer: Dispatch<Action>,
  /** Conflicts a back step puts off, so their source keeps them for later. */
  surReporterConflits?: (conflits: readonly Conflit[]) => void,
): void {
  const refReport = useRef(surReporterConflits);
  refReport.current = surReporterConflits;
  useEffect(() => {
    const surRetour = () => {
      const e = refEtat.current;
      if (!e || porte(e) !== 'cadre') return;
      const regle = regleRetour(e, document.querySelector('.velmor-cal-popover') !== null);
      if (regle === 'calendrier') {
        window.dispatchEvent(new Event(EVENEMENT_RETOUR_CALENDRIER));
      } else if (regle !== 'module') {
        if (regle === 'conflits') refReport.current?.(e.conflits);
        envoyer({ type: 'retour', regle });
      } else {
        const libre = window.dispatchEvent(new Event(EVENEMENT_RETOUR_MODULE, { cancelable: true }));
        // Nothing to go back to: the flag stays unset so a host may close the application.
        if (libre && !positionPrecedente(e)) return;
        if (libre) envoyer({ type: 'retourPrecedent' });
      }
      window.__velmorBackHandled = true;
    };
    const surTouche = (ev: KeyboardEvent) => {
      const e = refEtat.current;
      if (ev.key !== 'Escape' || !e) return;
      if (e.navigationEnAttente) envoyer({ type: 'continuerSaisie' });
      else if (e.tiroirModules || e.tiroirPlus) envoyer({ type: 'fermerTiroirs' });
    };
    window.addEventListener(EVENEMENT_RETOUR, surRetour);
    window.addEventListener('keydown', surTouche);
    return () => {
      window.removeEventListener(EVENEMENT_RETOUR, surRetour);
      window.removeEventListener('keydown', surTouche);
    };
  }, [refEtat, envoyer]);
}
