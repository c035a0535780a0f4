// Team invitations: six-digit codes valid 15 minutes, their join link, checks and WhatsApp text.
// Pure apart from the store helpers at the end.
import { db, lireMeta, ecrireMeta } from '../store/base';
import { octetsAleatoires } from '../store/crypto';
import { PAYS } from '../profile/structure';

export type StatutInvitation = 'active' | 'reservee' | 'consommee' | 'expiree' | 'annulee';

export interface Invitation {
  code: string;
  collaborateur_id: string;
  identifiant: string;
  nom_complet: string;
  telephone_whatsapp: string;
  lien_local: string;
  cree_le: string;
  expire_le: string;
  expire_le_ms: number;
  statut: StatutInvitation | string;
}

export const DUREE_INVITATION_MS = 900000;
export const MAX_INVITATIONS = 30;
export const CLE_INVITATIONS = 'invitations_equipe';

/** One unsigned 32-bit integer from the secure source. */
export function tirerUint32(): number {
  const o = octetsAleatoires(4);
  return ((o[0] << 24) | (o[1] << 16) | (o[2] << 8) | o[3]) >>> 0;
}

export function codeDepuisEntier(n: number): string {
  return String(n % 1000000).padStart(6, '0');
}

export function lienInvitation(base: string, code: string): string {
  return `${base.replace(/\/+$/, '')}/rejoindre-equipe?invite=${code}`;
}

/** Still usable by a join: neither used nor cancelled, and not past its expiry. */
export function invitationOuverte(inv: Invitation, maintenant: number): boolean {
  return (inv.statut === 'active' || inv.statut === 'reservee') && maintenant <= inv.expire_le_ms;
}

export interface CompteInvite {
  id: string;
  identifiant: string;
  nom_complet: string;
}

/**
 * A new invitation. The code is drawn again while an open invitation holds it, so that a join can
 * never bind the wrong account.
 */
export function creerInvitation(
  compte: CompteInvite,
  telephone: string,
  base: string,
  existantes: readonly Invitation[] = [],
  maintenant = Date.now(),
  tirage: () => number = tirerUint32,
): Invitation {
  const prises = new Set(existantes.filter((i) => invitationOuverte(i, maintenant)).map((i) => i.code));
  let code = codeDepuisEntier(tirage());
  while (prises.has(code)) code = codeDepuisEntier(tirage());
  const expire = maintenant + DUREE_INVITATION_MS;
  return {
    code,
    collaborateur_id: compte.id,
    identifiant: compte.identifiant,
    nom_complet: compte.nom_complet,
    telephone_whatsapp: telephone,
    lien_local: lienInvitation(base, code),
    cree_le: new Date(maintenant).toISOString(),
    expire_le: new Date(expire).toISOString(),
    expire_le_ms: expire,
    statut: 'active',
  };
}

export type ResultatValidation = { valide: true } | { valide: false; raison: string };

export function validerInvitation(inv: Invitation, code: string, maintenant = Date.now()): ResultatValidation {
  if (inv.statut === 'annulee') return { valide: false, raison: 'Cette invitation a été annulée.' };
  if (inv.statut === 'consommee') return { valide: false, raison: 'Cette invitation a déjà été utilisée.' };
  if (maintenant > Date.parse(inv.expire_le)) {
    return { valide: false, raison: 'Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire.' };
  }
  if (inv.code !== code.trim()) return { valide: false, raison: "Code d'invitation incorrect." };
  return { valide: true };
}

/** Newest first, at most 30: the 31st pushes the oldest out. */
export function ajouterInvitation(liste: readonly Invitation[], inv: Invitation): Invitation[] {
  return [inv, ...liste].slice(0, MAX_INVITATIONS);
}

export type ResultatValidationManuelle =
  | { ok: true; message: string; liste: Invitation[]; invitation: Invitation }
  | { ok: false; message: string };

/** The owner checks a code by hand: every invitation with that code becomes used. */
export function validerCodeManuel(liste: readonly Invitation[], saisie: string, maintenant = Date.now()): ResultatValidationManuelle {
  const code = saisie.trim();
  if (!/^[0-9]{6}$/.test(code)) return { ok: false, message: "Saisissez le code d'invitation à 6 chiffres." };
  const invitation = liste.find((i) => i.code === code);
  if (!invitation) return { ok: false, message: "Aucun code d'invitation correspondant trouvé sur cet appareil maître." };
  const v = validerInvitation(invitation, code, maintenant);
  if (!v.valide) return { ok: false, message: v.raison };
  return {
    ok: true,
    invitation,
    liste: liste.map((i) => (i.code === code ? { ...i, statut: 'consommee' } : i)),
    message: `Invitation ${code} vérifiée et validée pour ${invitation.nom_complet} (${invitation.identifiant}). Ce collaborateur peut se connecter.`,
  };
}

/** A revoked collaborator's invitations still open are cancelled: no code of theirs lets anyone in. */
export function annulerInvitationsDe(liste: readonly Invitation[], collaborateurId: string): Invitation[] | null {
  const ouverte = (i: Invitation) => i.collaborateur_id === collaborateurId && (i.statut === 'active' || i.statut === 'reservee');
  if (!liste.some(ouverte)) return null;
  return liste.map((i) => (ouverte(i) ? { ...i, statut: 'annulee' } : i));
}

/** 24-hour local time, "HH:MM". */
export function heureLocale(iso: string): string {
  const d = new Date(iso);
  return `${String(d.getHours()).padStart(2, '0')}:${String(d.getMinutes()).padStart(2, '0')}`;
}

export function messageInvitationWhatsApp(application: string, inv: Invitation, wifi: string, proprietaire: string): string {
  return [
    "*VELMOR | Invitation à rejoindre l'équipe*",
    '',
    `Bonjour *${inv.nom_complet}*,`,
    '',
    `Votre accès collaborateur à *${application}* est prêt.`,
    '',
    "*1. Rejoignez le Wi-Fi de l'équipe*",
    `Connectez votre appareil à ${wifi.trim() || "le réseau Wi-Fi de l'équipe"}. L'appareil maître doit être allumé et le partage local actif.`,
    '',
    '*2. Ouvrez votre invitation*',
    inv.lien_local,
    `Code d'invitation : *${inv.code}*`,
    `Valable jusqu'à *${heureLocale(inv.expire_le)}*, soit 15 minutes après sa génération.`,
    '',
    '*3. Connectez-vous à votre compte*',
    `Sur « Rejoindre l'équipe », saisissez le code d'invitation. Sur « Connexion collaborateur », utilisez votre identifiant *${inv.identifiant}*, votre mot de passe et votre PIN personnel à six chiffres.`,
    '',
    `Si votre invitation a expiré, demandez-en une nouvelle à ${proprietaire}.`,
  ].join('\n');
}

/**
 * The number an invitation is sent to, in digits, or '' when there is none: a country prefix alone
 * (the field starts with it) or fewer than 8 national digits is no number, and the owner then picks
 * the contact in WhatsApp rather than the message going to someone else.
 */
export function destinataireInvitation(numero: string): string {
  const chiffres = numero.replace(/[^0-9]/g, '');
  const prefixe = PAYS.map((p) => p.indicatif.replace(/[^0-9]/g, '')).find((p) => chiffres.startsWith(p)) ?? '';
  return chiffres.length - prefixe.length >= 8 ? chiffres : '';
}

/** What the owner reads in the invitation list; an open invitation past its expiry reads as expired. */
export function libelleStatutInvitation(inv: Invitation, maintenant = Date.now()): string {
  if (inv.statut === 'consommee') return 'Utilisée';
  if (inv.statut === 'annulee') return 'Annulée';
  if (inv.statut === 'expiree' || maintenant > inv.expire_le_ms) return 'Expirée';
  return inv.statut === 'reservee' ? 'Réservée' : 'Active';
}

export function estInvitation(v: unknown): v is Invitation {
  const i = v as Invitation;
  return !!i && typeof i === 'object' && typeof i.code === 'string' && typeof i.expire_le === 'string';
}

/** The stored list; `siAbsente` when none was ever stored (the caller's copy in memory, say). */
export async function lireInvitations(siAbsente: readonly Invitation[] = []): Promise<Invitation[]> {
  const brut = await lireMeta(CLE_INVITATIONS);
  return Array.isArray(brut) ? brut.filter(estInvitation) : [...siAbsente];
}

export function ecrireInvitations(liste: readonly Invitation[]): Promise<void> {
  return ecrireMeta(CLE_INVITATIONS, liste);
}

/**
 * Reads the stored list, changes it and writes it back in one transaction, so a pull merged
 * meanwhile is never undone. `changer` returns null to leave the list as it is; `siVide` stands
 * for a list never stored yet. Returns the list now stored.
 */
export function modifierInvitations(
  changer: (liste: Invitation[]) => Invitation[] | null,
  siVide: readonly Invitation[] = [],
): Promise<Invitation[]> {
  return db.transaction('rw', db.meta, async () => {
    const liste = await lireInvitations(siVide);
    const suivante = changer(liste);
    if (!suivante) return liste;
    await ecrireInvitations(suivante);
    return suivante;
  });
}
