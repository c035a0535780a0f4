// The back request every in-page back button sends; a host may send the same for a hardware key.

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
