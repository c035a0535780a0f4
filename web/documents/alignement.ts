// Table layout preferences per register (density, column and cell overrides) and the default
// alignment rules; read by the list table, the PDF, the printable page and the preview.
import type { DefinitionChamp, TypeChamp } from '../engine/modele';
import { stockageLocal as stockage } from './orientation';

export type AlignH = 'left' | 'center' | 'right';
export type AlignV = 'top' | 'middle' | 'bottom';
export type Densite = 'compact' | 'normal' | 'confort';

export interface Surcharge {
  h?: AlignH;
  v?: AlignV;
  pad?: Densite;
}

export interface AlignementResolu {
  h: AlignH;
  v: AlignV;
  pad: Densite;
}

export interface PreferencesTableau {
  densiteGlobale: Densite;
  colonnes: Record<string, Surcharge>;
  cellules: Record<string, Surcharge>;
}

export const CLE_ALIGNEMENT = 'velmor-table-align-v1';
export const LIGNE_ENTETE = '__header__';

export const VALEURS_H: readonly AlignH[] = ['left', 'center', 'right'];
export const VALEURS_V: readonly AlignV[] = ['top', 'middle', 'bottom'];
export const DENSITES: readonly Densite[] = ['compact', 'normal', 'confort'];

export const PADDING_CSS: Readonly<Record<Densite, string>> = {
  compact: '6px 9px',
  normal: '10px 12px',
  confort: '14px 16px',
};

/** A table cell's placement in CSS terms, for the printable page and the preview alike. */
export function styleCellule(
  a: Partial<AlignementResolu> | undefined,
  hDefaut: string,
  densite: string,
): { textAlign: string; verticalAlign: string; padding: string } {
  return {
    textAlign: a?.h ?? hDefaut,
    verticalAlign: a?.v ?? 'middle',
    padding: PADDING_CSS[(a?.pad ?? densite) as Densite] ?? PADDING_CSS.normal,
  };
}

export const estDensite = (v: unknown): v is Densite => DENSITES.includes(v as Densite);

export function preferencesParDefaut(): PreferencesTableau {
  return { densiteGlobale: 'normal', colonnes: {}, cellules: {} };
}

function nettoyerSurcharge(v: unknown): Surcharge | null {
  if (!v || typeof v !== 'object' || Array.isArray(v)) return null;
  const o = v as Record<string, unknown>;
  const s: Surcharge = {};
  if (VALEURS_H.includes(o.h as AlignH)) s.h = o.h as AlignH;
  if (VALEURS_V.includes(o.v as AlignV)) s.v = o.v as AlignV;
  if (estDensite(o.pad)) s.pad = o.pad;
  return Object.keys(s).length ? s : null;
}

function nettoyerTable(v: unknown): Record<string, Surcharge> {
  const t: Record<string, Surcharge> = {};
  if (!v || typeof v !== 'object' || Array.isArray(v)) return t;
  for (const [cle, s] of Object.entries(v as Record<string, unknown>)) {
    const n = nettoyerSurcharge(s);
    if (n) t[cle] = n;
  }
  return t;
}

/** One register's entry, cleaned: unknown density → normal, invalid members dropped, empty overrides removed. */
export function nettoyerPreferences(v: unknown): PreferencesTableau {
  if (!v || typeof v !== 'object' || Array.isArray(v)) return preferencesParDefaut();
  const o = v as Record<string, unknown>;
  return {
    densiteGlobale: estDensite(o.densiteGlobale) ? o.densiteGlobale : 'normal',
    colonnes: nettoyerTable(o.colonnes),
    cellules: nettoyerTable(o.cellules),
  };
}

function lireTout(s: Storage | null): Record<string, unknown> {
  try {
    const lu: unknown = JSON.parse(s?.getItem(CLE_ALIGNEMENT) ?? 'null');
    return lu && typeof lu === 'object' && !Array.isArray(lu) ? (lu as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

export function lirePreferences(moduleId: string, s: Storage | null = stockage()): PreferencesTableau {
  const tout = lireTout(s);
  return Object.prototype.hasOwnProperty.call(tout, moduleId) ? nettoyerPreferences(tout[moduleId]) : preferencesParDefaut();
}

export function ecrirePreferences(moduleId: string, p: PreferencesTableau, s: Storage | null = stockage()): PreferencesTableau {
  const propre = nettoyerPreferences(p);
  try {
    s?.setItem(CLE_ALIGNEMENT, JSON.stringify({ ...lireTout(s), [moduleId]: propre }));
  } catch {
    /* the change then lasts while the screen is open */
  }
  return propre;
}

export const cleCellule = (ligne: string, champ: string) => `${ligne}::${champ}`;

/** Merges `ajout` into one override of `p`; `cellule` names a cell key, else `colonne` a column. */
export function avecSurcharge(
  p: PreferencesTableau,
  cible: { colonne: string; ligne?: string },
  ajout: Surcharge,
): PreferencesTableau {
  if (cible.ligne !== undefined) {
    const cle = cleCellule(cible.ligne, cible.colonne);
    return { ...p, cellules: { ...p.cellules, [cle]: { ...p.cellules[cle], ...ajout } } };
  }
  return { ...p, colonnes: { ...p.colonnes, [cible.colonne]: { ...p.colonnes[cible.colonne], ...ajout } } };
}

export function nombrePersonnalisations(p: PreferencesTableau): number {
  return Object.keys(p.cellules).length + Object.keys(p.colonnes).length + (p.densiteGlobale !== 'normal' ? 1 : 0);
}

const MOTS_DROITE_CALCULE = [
  'total', 'reste', 'valeur', 'montant', 'cout', 'recette', 'solde', 'net', 'brut', 'prix', 'part', 'ecart',
  'arriere', 'avance', 'moyenne', 'note', 'taux', 'qte', 'quantite', 'nb', 'nombre',
];
const MOTS_DROITE = [
  'montant', 'prix', 'total', 'reste', 'solde', 'tarif', 'cout', 'recette', 'salaire', 'frais', 'ecolage',
  'acompte', 'versement', 'qte', 'quantite', 'moyenne',
];
const DEBUTS_CENTRE = ['code', 'ref', 'reference', 'numero', 'num', 'matricule', 'immatriculation', 'prefixe', 'identifiant'];

/** Default horizontal alignment of a column from its key and type; first rule that matches wins. */
export function alignementParDefaut(cle: string, type: TypeChamp | 'decimal' | undefined): AlignH {
  const k = cle.toLowerCase();
  const contient = (mots: readonly string[]) => mots.some((m) => k.includes(m));
  if (type === 'montant' || type === 'decimal' || type === 'entier') return 'right';
  if (type === 'calcule' ? contient(MOTS_DROITE_CALCULE) : contient(MOTS_DROITE)) return 'right';
  if (type === 'date' || type === 'statut') return 'center';
  const debut = k.trim();
  if (DEBUTS_CENTRE.some((m) => debut.startsWith(m)) || /^id\b/.test(debut)) return 'center';
  if (contient(['date', 'statut', 'etat'])) return 'center';
  return 'left';
}

/** Cell override, else column override, else the defaults (rule, "middle", the global density). */
export function resoudreAlignement(
  p: PreferencesTableau,
  ligne: string,
  cle: string,
  champ: Pick<DefinitionChamp, 'type'> | undefined,
): AlignementResolu {
  const cellule = p.cellules[cleCellule(ligne, cle)] ?? {};
  const colonne = p.colonnes[cle] ?? {};
  return {
    h: cellule.h ?? colonne.h ?? alignementParDefaut(cle, champ?.type),
    v: cellule.v ?? colonne.v ?? 'middle',
    pad: cellule.pad ?? colonne.pad ?? p.densiteGlobale ?? 'normal',
  };
}
