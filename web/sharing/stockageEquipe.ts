// What a phone keeps in the browser: the session token and the last copy received (session storage,
// so both end with the tab), and the offline queue (local storage, so it outlives the tab and waits
// for its author's next sign-in). Reading never fails; a write reports whether it was kept.
import { lireOperations, type OperationFile, type Tables } from './fileHorsLigne';
import { objet } from '../json';

export const CLE_JETON = 'velmor-wifi-secondary-token';
export const CLE_FILE = 'velmor-wifi-offline-queue';
/**
 * The last tables received, with the account: a reload while the principal is away shows them.
 * Session storage, beside the token: the bar's data stay on a staff phone only as long as the
 * session that was allowed to read them, and a sign-out or a revocation drops them.
 */
export const CLE_COPIE = 'velmor-wifi-secondary-copie-v1';

export interface ZoneStockage {
  getItem(cle: string): string | null;
  setItem(cle: string, valeur: string): void;
  removeItem(cle: string): void;
}

export interface StockagesEquipe {
  session: ZoneStockage | null;
  local: ZoneStockage | null;
  /** Where the copy's tables go when the session's storage cannot hold them (a year of records). */
  reserve?: ReserveTables;
}

/** A larger store for the copy's tables, kept with where they were read. */
export interface ReserveTables {
  lire(): Promise<{ repere: RepereCopie; tables: Tables } | null>;
  ecrire(repere: RepereCopie, tables: Tables): Promise<boolean>;
  oublier(): Promise<void>;
}

/** The account as the server lets it leave: no salt, no digests. */
export interface ComptePublic {
  identifiant: string;
  id?: string;
  nom_complet?: string;
  role?: string;
  [membre: string]: unknown;
}

/** The copy a phone holds: the revision and run of the server it was read from. */
export interface RepereCopie {
  revision: number;
  epoque: string;
}

export interface CopieSession {
  compte: ComptePublic;
  structure: Record<string, unknown> | null;
  tables: Tables;
  /** The records the principal named as waiting for a choice. */
  conflits?: unknown;
  /** Where the tables were read: only what changed since is fetched again. */
  repere?: RepereCopie;
  /** The tables are in the reserve, under this same `repere`. */
  enReserve?: boolean;
}

/** The browser's two storages; private browsing may refuse even to hand them out. */
export function stockagesNavigateur(): StockagesEquipe {
  const zone = (f: () => Storage): ZoneStockage | null => {
    try {
      return f();
    } catch {
      return null;
    }
  };
  return { session: zone(() => window.sessionStorage), local: zone(() => window.localStorage) };
}

function lire(zone: ZoneStockage | null, cle: string): string | null {
  try {
    return zone?.getItem(cle) ?? null;
  } catch {
    return null;
  }
}

function ecrire(zone: ZoneStockage | null, cle: string, valeur: string): boolean {
  if (!zone) return false;
  try {
    zone.setItem(cle, valeur);
    return true;
  } catch {
    return false;
  }
}

function effacer(zone: ZoneStockage | null, cle: string): void {
  try {
    zone?.removeItem(cle);
  } catch {
    /* nothing kept to forget */
  }
}

function lireJson(zone: ZoneStockage | null, cle: string): unknown {
  const brut = lire(zone, cle);
  if (brut === null) return null;
  try {
    return JSON.parse(brut);
  } catch {
    return null;
  }
}

export const lireJeton = (s: StockagesEquipe): string => lire(s.session, CLE_JETON) ?? '';
export const ecrireJeton = (s: StockagesEquipe, jeton: string): boolean => ecrire(s.session, CLE_JETON, jeton);
export const oublierJeton = (s: StockagesEquipe): void => effacer(s.session, CLE_JETON);

export const lireFile = (s: StockagesEquipe): OperationFile[] => lireOperations(lireJson(s.local, CLE_FILE));
export const ecrireFile = (s: StockagesEquipe, file: readonly OperationFile[]): boolean =>
  ecrire(s.local, CLE_FILE, JSON.stringify(file));

export function lireCopie(s: StockagesEquipe): CopieSession | null {
  const c = objet(lireJson(s.session, CLE_COPIE));
  const compte = objet(c?.compte);
  if (!c || !compte || typeof compte.identifiant !== 'string') return null;
  const r = objet(c.repere);
  const repere = r && typeof r.revision === 'number' && typeof r.epoque === 'string' ? { revision: r.revision, epoque: r.epoque } : undefined;
  return { compte: compte as ComptePublic, structure: objet(c.structure), tables: (objet(c.tables) ?? {}) as Tables, conflits: c.conflits, repere, enReserve: c.enReserve === true };
}

/**
 * Keeps the copy for a reload; false when its tables did not fit: it is then kept without them
 * (nor where they were read), so a reload still resumes the session and reads everything again.
 */
export function ecrireCopie(s: StockagesEquipe, copie: CopieSession): boolean {
  if (ecrire(s.session, CLE_COPIE, JSON.stringify(copie))) return true;
  ecrire(s.session, CLE_COPIE, JSON.stringify({ ...copie, tables: {}, repere: undefined, enReserve: undefined }));
  return false;
}

export const oublierCopie = (s: StockagesEquipe): void => effacer(s.session, CLE_COPIE);

/**
 * What a locked phone checks a PIN against, beside the token (so it ends with the tab): the salt and
 * a SHA-256 of the PIN's PBKDF2 digest. The digest itself signs in, so it is never stored; this
 * check value does not. `verrouille` is set while the lock is shown: a reload must not lift it.
 */
export const CLE_VERROU = 'velmor-wifi-secondary-verrou';

export interface VerrouPin {
  identifiant: string;
  sel: string;
  verification: string;
  verrouille: boolean;
  /** Wrong PINs so far: kept here so a reload does not give more tries. */
  essais: number;
}

export function lireVerrou(s: StockagesEquipe): VerrouPin | null {
  const v = objet(lireJson(s.session, CLE_VERROU));
  if (!v || typeof v.identifiant !== 'string' || typeof v.sel !== 'string' || typeof v.verification !== 'string' || !v.verification) return null;
  const essais = typeof v.essais === 'number' && Number.isInteger(v.essais) && v.essais > 0 ? v.essais : 0;
  return { identifiant: v.identifiant, sel: v.sel, verification: v.verification, verrouille: v.verrouille === true, essais };
}

export const ecrireVerrou = (s: StockagesEquipe, v: VerrouPin): boolean => ecrire(s.session, CLE_VERROU, JSON.stringify(v));
export const oublierVerrou = (s: StockagesEquipe): void => effacer(s.session, CLE_VERROU);

/**
 * The last sign-in on this phone, so the join page opens on it: the identifier, and the invitation
 * code it spent (empty for a direct sign-in). Neither is a secret: a spent code opens nothing.
 */
export const CLE_DERNIERE_CONNEXION = 'velmor-wifi-derniere-connexion';

export interface DerniereConnexion {
  identifiant: string;
  codeUtilise: string;
}

export function lireDerniereConnexion(s: StockagesEquipe): DerniereConnexion | null {
  const c = objet(lireJson(s.local, CLE_DERNIERE_CONNEXION));
  if (!c || typeof c.identifiant !== 'string' || !c.identifiant) return null;
  return { identifiant: c.identifiant, codeUtilise: typeof c.codeUtilise === 'string' ? c.codeUtilise : '' };
}

export const ecrireDerniereConnexion = (s: StockagesEquipe, d: DerniereConnexion): boolean =>
  ecrire(s.local, CLE_DERNIERE_CONNEXION, JSON.stringify(d));
