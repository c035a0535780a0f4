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
  /** For a reference field: when true of the record, its value must name a record of the referenced register. */
  referenceExigee?: (v: Valeurs) => boolean;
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

export interface DefinitionDerives {
  sources: readonly string[];
  champs: readonly string[];
  /** One record out per record in, same order; pure. */
  calculer: (fiches: readonly Valeurs[], sources: Readonly<Record<string, readonly Valeurs[]>>) => Valeurs[];
  /**
   * A derived figure the owner may still type, as a count: the form leaves it editable, and a
   * typed one becomes the stored base from which the figure follows again, the instant of the
   * count stamped in `le` and the figure shown then kept in `attendu` (what went missing is the
   * difference). A record without that stamp was counted when it was last written.
   */
  releve?: { champ: string; le: string; attendu: string };
}

export interface DefinitionSolde {
  /** Computed fields: what the record amounts to, and what is left to pay. */
  total: string;
  reste: string;
  /** The status meaning "nothing left to pay". */
  statut: string;
  /** Statuses the amounts never move (cancelled). */
  exclus: readonly string[];
  /** The status a record marked paid takes while something is left, when its values say which (a tab). */
  siReste?: (v: Valeurs) => string | undefined;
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
  /** The columns of a list document when they differ from the list's (portrait keeps the first six). */
  colonnesDocument?: readonly string[];
  /** Its date names the evening a record counts in: a record made after midnight shows that evening too. */
  dateDeSoiree?: true;
  /**
   * Figures that follow other registers' records (a regular's tab from the bills): `calculer` turns
   * the stored records and the `sources` tables into records whose `champs` carry the derived
   * figures. The stored values of those fields stay what was typed (an opening balance); no write
   * on another record ever changes them.
   */
  derives?: DefinitionDerives;
  /** The status a record takes from its amounts: paid off once nothing is left, never before. */
  solde?: DefinitionSolde;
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

/**
 * The status from the amounts: a record with a total and nothing left takes the paid status
 * (cancelled ones excepted); one marked paid with something left takes `siReste` when it says, and
 * `erreurSolde` refuses it otherwise.
 */
export function statutSelonSolde(module: DefinitionModule, valeurs: Valeurs): Valeurs {
  const s = module.solde;
  const statut = champStatut(module);
  if (!s || !statut) return valeurs;
  const v = calculerChamps(module, valeurs);
  const actuel = String(v[statut.cle] ?? '');
  if (s.exclus.includes(actuel)) return v;
  const reste = Number(v[s.reste]);
  if (Number(v[s.total]) > 0 && reste === 0) v[statut.cle] = s.statut;
  else if (actuel === s.statut && reste > 0) v[statut.cle] = s.siReste?.(v) ?? actuel;
  return v;
}

/** The refusal of a paid status while something is left to pay, keyed by the status field. */
export function erreurSolde(module: DefinitionModule, valeurs: Valeurs): Record<string, string> {
  const s = module.solde;
  const statut = champStatut(module);
  if (!s || !statut) return {};
  const v = statutSelonSolde(module, valeurs);
  if (v[statut.cle] !== s.statut || !(Number(v[s.reste]) > 0)) return {};
  const reste = champParCle(module, s.reste)?.libelle ?? s.reste;
  return { [statut.cle]: `« ${s.statut} » est impossible tant que « ${reste} » n'est pas à zéro : choisissez un autre statut ou complétez le montant encaissé.` };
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
