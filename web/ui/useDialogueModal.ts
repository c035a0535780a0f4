// Keyboard rules shared by every modal dialog: focus goes in, Tab stays in, Escape closes it like
// its cancel button, and focus goes back to what opened it.
import { useEffect, useRef, type RefObject } from 'react';

const FOCALISABLES =
  'a[href], button:not([disabled]), input:not([disabled]):not([type="hidden"]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

// Open modals, topmost last: only the topmost answers the keyboard.
const ouverts: HTMLElement[] = [];

function focalisables(boite: HTMLElement): HTMLElement[] {
  return [...boite.querySelectorAll<HTMLElement>(FOCALISABLES)].filter((el) => el.tabIndex >= 0 && !el.closest('[hidden]'));
}

/**
 * `boite` is the dialog element; focus goes to its first control. Listening on the document, not on
 * the dialog, makes Escape work even when focus has fallen to the page body (a click on its text).
 */
export function useDialogueModal(boite: RefObject<HTMLElement>, onEchap: () => void) {
  const rappel = useRef(onEchap);
  rappel.current = onEchap;
  useEffect(() => {
    const el = boite.current;
    if (!el) return;
    const ouvreur = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    ouverts.push(el);
    (focalisables(el)[0] ?? el).focus();
    const surTouche = (e: KeyboardEvent) => {
      // A dialog left under the lock screen (inert) does not take the lock screen's keys.
      if (ouverts[ouverts.length - 1] !== el || e.defaultPrevented || el.closest('[inert]')) return;
      if (e.key === 'Escape') {
        e.preventDefault();
        e.stopPropagation();
        rappel.current();
      } else if (e.key === 'Tab') {
        const liste = focalisables(el);
        const i = liste.indexOf(document.activeElement as HTMLElement);
        const cible = e.shiftKey ? (i <= 0 ? liste[liste.length - 1] : null) : i === -1 || i === liste.length - 1 ? liste[0] : null;
        if (cible || !liste.length) {
          e.preventDefault();
          (cible ?? el).focus();
        }
      }
    };
    document.addEventListener('keydown', surTouche);
    return () => {
      document.removeEventListener('keydown', surTouche);
      ouverts.splice(ouverts.indexOf(el), 1);
      if (ouvreur?.isConnected) ouvreur.focus();
    };
  }, []);
}
