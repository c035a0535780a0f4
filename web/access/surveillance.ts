// Inactivity and background watch. Only presses count as activity: a pointer resting on the
// window or a wheel turn must not keep an unattended till open.

export const SEUIL_PRINCIPAL_MS = 900000;
export const SEUIL_SECONDAIRE_MS = 300000;
export const PERIODE_VERIFICATION_MS = 15000;

export interface OptionsSurveillance {
  seuilMs: number;
  /** No key or pointer press for the threshold. */
  surInactivite: () => void;
  /** Page visible again after the threshold or more in the background. */
  surRetourArrierePlan: () => void;
  maintenant?: () => number;
  fenetre?: Window;
  doc?: Document;
}

/** Starts the watch (activity counted from now) and returns its stop function. */
export function demarrerSurveillance(o: OptionsSurveillance): () => void {
  const maintenant = o.maintenant ?? Date.now;
  const fenetre = o.fenetre ?? window;
  const doc = o.doc ?? document;
  let derniereActivite = maintenant();
  let cacheDepuis: number | null = null;
  let arrete = false;

  const activite = () => {
    derniereActivite = maintenant();
  };
  const arreter = () => {
    if (arrete) return;
    arrete = true;
    clearInterval(minuterie);
    fenetre.removeEventListener('keydown', activite, true);
    fenetre.removeEventListener('pointerdown', activite, true);
    doc.removeEventListener('visibilitychange', visibilite);
  };
  const visibilite = () => {
    if (doc.visibilityState === 'hidden') {
      cacheDepuis = maintenant();
      return;
    }
    if (cacheDepuis !== null && maintenant() - cacheDepuis >= o.seuilMs) {
      arreter();
      o.surRetourArrierePlan();
      return;
    }
    cacheDepuis = null;
    // A short absence may still have crossed the inactivity threshold: judge it now, not at the next tick.
    verifierInactivite();
  };
  const verifierInactivite = () => {
    if (maintenant() - derniereActivite >= o.seuilMs) {
      arreter();
      o.surInactivite();
    }
  };
  const minuterie = setInterval(() => {
    // Time spent hidden is judged on return, so a long absence always shows the background reason.
    if (cacheDepuis === null) verifierInactivite();
  }, PERIODE_VERIFICATION_MS);

  fenetre.addEventListener('keydown', activite, true);
  fenetre.addEventListener('pointerdown', activite, true);
  doc.addEventListener('visibilitychange', visibilite);
  return arreter;
}
