// Theme and form-display preferences: whose they are (the unlocked account, else the device),
// applied and stored when they or the account change, reloaded when the phone threshold is crossed.
import { useEffect, useRef, type Dispatch } from 'react';
import type { Action, EtatShell } from './etat';
import { appliquerAffichage, appliquerTheme, lireAffichage, lireTheme, type AffichageFormulaire } from './preferences';

export function usePreferencesShell(etat: EtatShell, envoyer: Dispatch<Action>, telephone: boolean) {
  const identifiant = etat.compte && !etat.verrouille ? etat.compte.identifiant : null;
  const refIdentifiant = useRef(identifiant);
  refIdentifiant.current = identifiant;
  const refTelephone = useRef(telephone);
  refTelephone.current = telephone;

  useEffect(() => appliquerTheme(etat.theme, identifiant), [etat.theme, identifiant]);
  useEffect(() => {
    appliquerAffichage(etat.affichage, refTelephone.current, identifiant);
  }, [etat.affichage, identifiant]);

  const premierRendu = useRef(true);
  useEffect(() => {
    if (premierRendu.current) {
      premierRendu.current = false;
      return;
    }
    envoyer({ type: 'affichage', affichage: lireAffichage(telephone, refIdentifiant.current) });
  }, [telephone]);

  return {
    /** The account's own values, at sign-in. */
    chargerPreferences(compte: string) {
      envoyer({ type: 'theme', theme: lireTheme(compte) });
      envoyer({ type: 'affichage', affichage: lireAffichage(refTelephone.current, compte) });
    },
    changerAffichage(a: AffichageFormulaire) {
      // Clamped and stored at once; the state keeps what was applied.
      envoyer({ type: 'affichage', affichage: appliquerAffichage(a, refTelephone.current, refIdentifiant.current) });
    },
  };
}
