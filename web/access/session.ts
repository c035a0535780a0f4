// Session key, lock reasons and the sign-in checks. No digest or storage detail leaks into the screens.
import { type Compte, calculerEmpreinte, estPinValide, memeIdentifiant } from './comptes';

export const CLE_SESSION = 'velmor-session-uid';

export const RAISON_DEMARRAGE = 'Saisissez votre code PIN à 6 chiffres pour accéder à vos données locales.';
export const RAISON_MANUELLE = 'Session verrouillée manuellement.';
export const RAISON_INACTIVITE = "Verrouillage automatique après 15 minutes d'inactivité.";
export const RAISON_ARRIERE_PLAN = 'Verrouillage automatique après 15 minutes en arrière-plan.';
export const RAISON_PAR_DEFAUT = 'Session verrouillée — Déverrouillage local par PIN';

export function lireCleSession(): string | null {
  try {
    return sessionStorage.getItem(CLE_SESSION);
  } catch {
    return null;
  }
}

export function ecrireCleSession(id: string): void {
  try {
    sessionStorage.setItem(CLE_SESSION, id);
  } catch {
    /* storage unavailable: the next start simply asks for the PIN */
  }
}

export function effacerCleSession(): void {
  try {
    sessionStorage.removeItem(CLE_SESSION);
  } catch {
    /* nothing to remove */
  }
}

/** Start-up decision on the principal: who is current and whether the shell starts locked. */
export function etatInitialSession(
  comptes: readonly Compte[],
  cleSession: string | null,
): { compte: Compte | null; verrouille: boolean; raison: string } {
  if (comptes.length === 0) return { compte: null, verrouille: false, raison: '' };
  const ouvert = cleSession ? comptes.find((c) => c.id === cleSession && c.actif === true) : undefined;
  if (ouvert) return { compte: ouvert, verrouille: false, raison: '' };
  return { compte: comptes[0], verrouille: true, raison: RAISON_DEMARRAGE };
}

/** Accounts the sign-in screen lists, and the initial value of its account field. */
export function choixComptes(comptes: readonly Compte[]): { actifs: Compte[]; liste: boolean; initial: string } {
  const actifs = comptes.filter((c) => c.actif === true);
  return {
    actifs,
    liste: actifs.length > 1,
    initial: (actifs[0] ?? comptes[0])?.identifiant ?? '',
  };
}

export function statutPin(pin: string, verification: boolean): string {
  if (verification) return 'Vérification sécurisée…';
  if (pin.length === 0) return 'Saisissez vos 6 chiffres';
  if (pin.length < 6) return `${pin.length} / 6 chiffres saisis`;
  return 'PIN complet — prêt à déverrouiller';
}

export type ResultatConnexion = { ok: true; compte: Compte } | { ok: false; message: string; viderPin: boolean };

/** The checks of the sign-in screen, in their order; only a well-formed attempt on a live account costs a digest. */
export async function verifierConnexion(
  comptes: readonly Compte[],
  saisieCompte: string,
  pin: string,
  empreinte: (texte: string, selHex: string) => Promise<string> = calculerEmpreinte,
): Promise<ResultatConnexion> {
  const identifiant = saisieCompte.trim().toLowerCase();
  if (identifiant === '') return { ok: false, message: 'Sélectionnez ou saisissez votre identifiant.', viderPin: false };
  if (!estPinValide(pin)) return { ok: false, message: 'Saisissez votre code PIN personnel à 6 chiffres.', viderPin: false };
  const compte = comptes.find((c) => memeIdentifiant(c.identifiant, identifiant));
  if (!compte) return { ok: false, message: 'Identifiant introuvable sur cet appareil.', viderPin: false };
  if (compte.actif !== true) return { ok: false, message: 'Ce compte a été révoqué par le Propriétaire.', viderPin: false };
  const calcule = await empreinte(pin, compte.sel_hex);
  if (calcule !== compte.pin_hash_hex) return { ok: false, message: 'Code PIN incorrect. Veuillez réessayer.', viderPin: true };
  return { ok: true, compte };
}
