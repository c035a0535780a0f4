// Accounts, roles and credential digests. Credentials are never stored, only salted PBKDF2 digests.
import { db, ecrireParametre } from '../store/base';
import { journaliser } from '../store/journal';
import { octetsAleatoires, octetsVersHex, pbkdf2Sha256Hex, uuid } from '../store/crypto';

export { hexVersOctets, octetsVersHex } from '../store/crypto';

export type Role = 'proprietaire' | 'gestionnaire' | 'operateur' | 'lecteur';

export interface Compte {
  id: string;
  identifiant: string;
  nom_affiche: string;
  nom_complet: string;
  role: string;
  sel_hex: string;
  pin_hash_hex: string;
  mot_de_passe_hash_hex?: string;
  actif: boolean;
  premier_acces?: boolean;
  telephone_whatsapp?: string;
  cree_le: string;
}

export interface Capacites {
  peutEcrire: boolean;
  peutSupprimer: boolean;
  peutGererEquipe: boolean;
  peutGererParametres: boolean;
  peutVoirAudit: boolean;
  /** Change an article's price on a bill line (a waiter sells at the menu's price). */
  peutModifierPrix: boolean;
}

export const ITERATIONS_EMPREINTE = 600000;

const CAPACITES: Record<Role, Capacites> = {
  proprietaire: { peutEcrire: true, peutSupprimer: true, peutGererEquipe: true, peutGererParametres: true, peutVoirAudit: true, peutModifierPrix: true },
  gestionnaire: { peutEcrire: true, peutSupprimer: true, peutGererEquipe: false, peutGererParametres: false, peutVoirAudit: true, peutModifierPrix: true },
  operateur: { peutEcrire: true, peutSupprimer: false, peutGererEquipe: false, peutGererParametres: false, peutVoirAudit: false, peutModifierPrix: false },
  lecteur: { peutEcrire: false, peutSupprimer: false, peutGererEquipe: false, peutGererParametres: false, peutVoirAudit: false, peutModifierPrix: false },
};

const LIBELLES: Record<Role, string> = {
  proprietaire: 'Propriétaire',
  gestionnaire: 'Gestionnaire',
  operateur: 'Opérateur',
  lecteur: 'Lecteur',
};

function roleConnu(role: unknown): Role {
  return role === 'proprietaire' || role === 'gestionnaire' || role === 'operateur' ? role : 'lecteur';
}

/** Unknown roles and a missing account get the read-only set. */
export function capacitesDuRole(role: unknown): Capacites {
  return { ...CAPACITES[roleConnu(role)] };
}

export function libelleRole(role: unknown): string {
  return LIBELLES[roleConnu(role)];
}

export function genererSelHex(n = 16): string {
  return octetsVersHex(octetsAleatoires(n));
}

/** PBKDF2-HMAC-SHA-256 of the text as typed; the hex form is part of the sharing protocol. */
export function calculerEmpreinte(texte: string, selHex: string, iterations = ITERATIONS_EMPREINTE): Promise<string> {
  return pbkdf2Sha256Hex(texte, selHex, iterations);
}

/** What every PIN field keeps of a typed text: digits only, at most six. */
export function filtrerPin(saisie: string): string {
  return saisie.replace(/[^0-9]/g, '').slice(0, 6);
}

export function estPinValide(pin: string): boolean {
  return /^[0-9]{6}$/.test(pin);
}

export function memeIdentifiant(a: string, b: string): boolean {
  return a.toLowerCase() === b.toLowerCase();
}

export async function lireComptes(): Promise<Compte[]> {
  return (await db.comptes.toArray()) as unknown as Compte[];
}

export const MESSAGE_PROPRIETAIRE_EXISTANT = 'Un compte Propriétaire existe déjà sur cet appareil.';

/**
 * Creates the owner account and stores the profile. The caller opens the session.
 * Refuses when an account already exists (a second tab finishing the assistant must not add a second owner).
 */
export async function creerCompteProprietaire(
  identifiant: string,
  pin: string,
  structure: { nomOrganisme: string; signataireNom: string },
): Promise<Compte> {
  const id = identifiant.trim();
  const sel_hex = genererSelHex();
  const pin_hash_hex = await calculerEmpreinte(pin, sel_hex);
  const compte: Compte = {
    id: uuid(),
    identifiant: id,
    nom_affiche: id,
    nom_complet: structure.signataireNom.trim() !== '' ? structure.signataireNom : id,
    role: 'proprietaire',
    sel_hex,
    pin_hash_hex,
    actif: true,
    cree_le: new Date().toISOString(),
  };
  await db.transaction('rw', db.comptes, db.parametres, db.journal, async () => {
    if ((await db.comptes.count()) > 0) throw new Error(MESSAGE_PROPRIETAIRE_EXISTANT);
    await db.comptes.add(compte as unknown as Compte & Record<string, unknown>);
    await ecrireParametre('structure', structure);
    await journaliser(id, 'INITIALISATION', 'appareil_maitre', structure.nomOrganisme);
  });
  return compte;
}

export const MESSAGE_COLLABORATEUR_INCOMPLET =
  "Saisissez le nom complet, l'identifiant, un mot de passe initial (6 caractères min.) et un PIN initial à 6 chiffres.";
export const MESSAGE_IDENTIFIANT_EXISTANT = 'Cet identifiant existe déjà sur cet appareil.';

export type ResultatCollaborateur = { ok: true; compte: Compte } | { ok: false; message: string };

export async function creerCompteCollaborateur(
  nomComplet: string,
  identifiant: string,
  motDePasse: string,
  pin: string,
  role: string,
  telephoneWhatsapp: string,
  utilisateur: string,
): Promise<ResultatCollaborateur> {
  const nom = nomComplet.trim();
  const ident = identifiant.trim().toLowerCase();
  if (nom === '' || ident === '' || motDePasse.length < 6 || !estPinValide(pin)) {
    return { ok: false, message: MESSAGE_COLLABORATEUR_INCOMPLET };
  }
  const identifiantPris = async () => (await lireComptes()).some((c) => memeIdentifiant(c.identifiant, ident));
  // Checked early to spare two slow digests, and again in the write transaction: two quick clicks
  // both pass the first check.
  if (await identifiantPris()) return { ok: false, message: MESSAGE_IDENTIFIANT_EXISTANT };
  const sel_hex = genererSelHex();
  const [pin_hash_hex, mot_de_passe_hash_hex] = await Promise.all([
    calculerEmpreinte(pin, sel_hex),
    calculerEmpreinte(motDePasse, sel_hex),
  ]);
  const compte: Compte = {
    id: uuid(),
    identifiant: ident,
    nom_affiche: ident,
    nom_complet: nom,
    // A collaborator is never an owner.
    role: role === 'gestionnaire' || role === 'operateur' ? role : 'lecteur',
    sel_hex,
    pin_hash_hex,
    mot_de_passe_hash_hex,
    actif: true,
    premier_acces: true,
    telephone_whatsapp: telephoneWhatsapp.trim(),
    cree_le: new Date().toISOString(),
  };
  const ajoute = await db.transaction('rw', db.comptes, db.journal, async () => {
    if (await identifiantPris()) return false;
    await db.comptes.add(compte as unknown as Compte & Record<string, unknown>);
    await journaliser(utilisateur || 'proprietaire', 'AJOUT_COLLABORATEUR', ident, compte.role);
    return true;
  });
  return ajoute ? { ok: true, compte } : { ok: false, message: MESSAGE_IDENTIFIANT_EXISTANT };
}

/** Revokes or reactivates a collaborator; the owner is never changed (null is returned then). */
export async function basculerActifCompte(compte: Compte, utilisateur: string): Promise<{ compte: Compte; message: string } | null> {
  if (compte.role === 'proprietaire') return null;
  const modifie = await db.transaction('rw', db.comptes, db.journal, async () => {
    // The stored account, not the screen's copy: a first access pulled meanwhile stays.
    const stocke = ((await db.comptes.get(compte.id)) as unknown as Compte | undefined) ?? compte;
    const modifie: Compte = { ...stocke, actif: !compte.actif };
    await db.comptes.put(modifie as unknown as Compte & Record<string, unknown>);
    await journaliser(
      utilisateur || 'proprietaire',
      modifie.actif ? 'REACTIVATION_COLLAB' : 'REVOCATION_COLLAB',
      modifie.identifiant,
      modifie.role,
    );
    return modifie;
  });
  return {
    compte: modifie,
    message: modifie.actif ? `Compte ${modifie.identifiant} réactivé.` : `Accès de ${modifie.identifiant} révoqué immédiatement.`,
  };
}
