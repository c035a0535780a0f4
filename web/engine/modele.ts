// The register model: what a register's definition holds, and the generic rules every screen,
// the store, CSV and documents apply to any register. The bar's registers are in catalogue.ts.

import { contientUnMot, texteOuVide } from '../texte';
import { lireLignes, principalDesLignes, texteLignes, type ChampsPrincipaux } from './lignes';
import { aujourdhui } from './valeurs';

export type TypeChamp =
  | 'texte'
  | 'select'
  | 'statut'
  | 'entier'
  | 'montant'
  | 'calcule'
  | 'date'
  | 'reference'
  | 'textarea'
  | 'lignes';

/** A record's values: field key → value (text, number, boolean for envelope flags). */
export type Valeurs = Record<string, unknown>;

export interface DefinitionChamp {
  cle: string;
  libelle: string;
  type: TypeChamp;
  obligatoire: boolean;
  court: boolean;
  options?: readonly string[];
  /** Automatic value of a new record (and of CSV cells left empty). */
  auto?: () => string;
  /** Formula of a `calcule` field. */
  calcule?: (v: Valeurs) => number;
  /** Store table whose records are offered as values. */
  reference?: string;
  /** No two records of the register hold the same value (the automatic codes). */
  unique?: boolean;
  /** A new record names the signed-in person here (who served, who cashed). */
  auteur?: true;
  /** Choosing a record in this register's reference field copies that record's number of this key here. */
  copieReference?: true;
  /**
   * Of a `lignes` field (articles of the `reference` table, quantity, unit price): the record's
   * fields its lines fill, and the referenced register's field that groups its articles.
   */
  lignes?: ChampsPrincipaux & {
    famille: string;
    /** Required fields a record with lines may leave empty (the table tells a bill apart; nothing paid yet reads 0). */
    facultatifs?: readonly string[];
  };
}

export interface DefinitionIndicateur {
  libelle: string;
  estMontant?: true;
  formule: (fiches: readonly Valeurs[]) => number;
}

export interface DefinitionDocument {
  id: string;
  nom: string;
  format: 'A4';
  signable: true;
}

export interface DefinitionModule {
  id: string;
  nom: string;
  nomCourt: string;
  icone: string;
  table: string;
  objetCentral: string;
  champs: readonly DefinitionChamp[];
  colonnes: readonly string[];
  triDefaut: { colonne: string; sens: 'asc' | 'desc' };
  indicateurs: readonly DefinitionIndicateur[];
  documents: readonly DefinitionDocument[];
  /**
   * How phones tell records apart: titles read "{nom} {short code} · {titre values}", and a list
   * row shows the `ligne` values above its code. Registers without it keep their display reference.
   */
  reperes?: { nom: string; titre: readonly string[]; ligne: readonly string[] };
  /** What a quick entry on a phone asks first; the other fields fold away. */
  essentiels?: readonly string[];
  /** How document totals count records, as the indicators do: statuses left out (default "Annulée"), sign per record. */
  totaux?: { statutsExclus?: readonly string[]; signe?: (f: Valeurs) => number };
  parametres: readonly unknown[];
  exemples: readonly Valeurs[];
}

// ---------- generic rules ----------

export function champParCle(module: DefinitionModule, cle: string): DefinitionChamp | undefined {
  return module.champs.find((c) => c.cle === cle);
}

/** The field that feeds the status filter and badge: the first of type `statut`. */
export function champStatut(module: DefinitionModule): DefinitionChamp | undefined {
  return module.champs.find((c) => c.type === 'statut');
}

/**
 * Values of a new record: auto rule, else today for dates, else first option, else empty text;
 * `auteur` fields take the signed-in person's name when one is given.
 */
export function valeursParDefaut(module: DefinitionModule, auteur = ''): Valeurs {
  const v: Valeurs = {};
  for (const c of module.champs) {
    if (c.auto) v[c.cle] = c.auto();
    else if (c.auteur && auteur.trim() !== '') v[c.cle] = auteur.trim();
    else if (c.type === 'date') v[c.cle] = aujourdhui();
    else if ((c.type === 'select' || c.type === 'statut') && c.options?.length) v[c.cle] = c.options[0];
    else if (c.type === 'lignes') v[c.cle] = [];
    else v[c.cle] = '';
  }
  return v;
}

/**
 * Money by key words: every `montant` field, and the `calcule` fields whose key holds one of `mots`
 * and none of `exclus`. Lists, the form and the phone table each pass their own words.
 */
export function estArgentSelonMots(c: DefinitionChamp, mots: readonly string[], exclus: readonly string[] = []): boolean {
  if (c.type === 'montant') return true;
  return c.type === 'calcule' && contientUnMot(c.cle, mots) && !contientUnMot(c.cle, exclus);
}

const MOTS_MONETAIRES = ['total', 'reste', 'valeur', 'montant', 'cout', 'recette'];

/** Money-like: shown as an amount, sorted as a number and totalled. */
export function estMonetaire(c: DefinitionChamp): boolean {
  return estArgentSelonMots(c, MOTS_MONETAIRES);
}

/** Fills the fields lines stand for, then every computed field, from the other values; returns a new object. */
export function calculerChamps(module: DefinitionModule, valeurs: Valeurs): Valeurs {
  const v = { ...valeurs };
  for (const c of module.champs) if (c.type === 'lignes' && c.lignes) Object.assign(v, principalDesLignes(v[c.cle], c.lignes));
  for (const c of module.champs) if (c.type === 'calcule' && c.calcule) v[c.cle] = c.calcule(v);
  return v;
}

export function calculerIndicateurs(module: DefinitionModule, fiches: readonly Valeurs[]): number[] {
  return module.indicateurs.map((i) => i.formule(fiches));
}

/** A field's value as text for lists, sheets, files and messages: lines in their readable form. */
export function texteValeur(c: DefinitionChamp, v: unknown): string {
  return c.type === 'lignes' ? texteLignes(v) : texteOuVide(v);
}

/** The fields typed in the form's grid: lines are taken on the order panel, not in a cell. */
export function champsDeGrille(champs: readonly DefinitionChamp[]): DefinitionChamp[] {
  return champs.filter((c) => c.type !== 'lignes');
}

/** A register's field that holds lines, if any. */
export function champLignes(module: DefinitionModule): DefinitionChamp | undefined {
  return module.champs.find((c) => c.type === 'lignes' && c.reference && c.lignes);
}

/** Whether a value must be given: a required field, unless the record's lines make it optional. */
export function estObligatoire(module: DefinitionModule, c: DefinitionChamp, valeurs: Valeurs): boolean {
  if (!c.obligatoire) return false;
  const l = champLignes(module);
  return !(l?.lignes?.facultatifs?.includes(c.cle) && lireLignes(valeurs[l.cle]).length > 0);
}
