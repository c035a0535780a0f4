// The document description every output shares (PDF, printable page, preview), the page geometry,
// and how a register's records become a description.
import type { Structure } from '../profile/structure';
import { texteOuVide } from '../texte';
import { estAnnulee, statutsExclus } from '../engine/catalogue';
import { normaliser } from '../engine/liste';
import { champParCle, estMonetaire, texteValeur as texteChamp, type DefinitionChamp, type DefinitionModule, type Valeurs } from '../engine/modele';
import { lireLignes, montantLigne, texteLigne } from '../engine/lignes';
import { champDate, coupureDe, dateAvecSoiree } from '../engine/soirees';
import { aujourdhui, formaterMontant, nombre } from '../engine/valeurs';
import {
  LIGNE_ENTETE,
  resoudreAlignement,
  type AlignH,
  type AlignementResolu,
  type Densite,
  type PreferencesTableau,
} from './alignement';
import { libelleOrientation, type Orientation, type TypeDocument } from './orientation';

export interface DescriptionDocument {
  titre: string;
  reference?: string;
  dateDocument: string;
  structure: Structure;
  entetes: string[];
  lignes: string[][];
  ligneTotaux?: string[];
  alignements?: AlignH[];
  alignementsEntetes?: AlignementResolu[];
  alignementsCellules?: AlignementResolu[][];
  largeursColonnes?: string[];
  densiteTableau?: Densite;
  signable: boolean;
  orientation?: Orientation;
  typeDocument?: TypeDocument;
}

/** One titled table of a report; `vide` is printed instead when it has no row. */
export interface SectionRapport {
  titre: string;
  entetes: string[];
  lignes: string[][];
  ligneTotaux?: string[];
  alignements?: AlignH[];
  largeursColonnes?: string[];
  vide?: string;
}

/** A document of several tables under one letterhead (a report), signed like the others. */
export type DescriptionRapport = Omit<
  DescriptionDocument,
  'entetes' | 'lignes' | 'ligneTotaux' | 'alignements' | 'alignementsEntetes' | 'alignementsCellules' | 'largeursColonnes'
> & { sections: SectionRapport[] };

export interface Geometrie {
  largeurPt: number;
  hauteurPt: number;
  largeurUtilePt: number;
  margePt: number;
  margeCssMm: number;
  maxColonnes: number;
  maxChampsVierge: number;
  taillePolicePt: number;
  maxLargeurApercuPx: number;
}

// Usable widths round down (841.89 − 56 = 785.89 → 785) so nothing is drawn past the right margin.
export const GEOMETRIES: Readonly<Record<Orientation, Geometrie>> = {
  landscape: {
    largeurPt: 841.89,
    hauteurPt: 595.28,
    largeurUtilePt: 785,
    margePt: 28,
    margeCssMm: 10,
    maxColonnes: 9,
    maxChampsVierge: 8,
    taillePolicePt: 8.5,
    maxLargeurApercuPx: 1080,
  },
  portrait: {
    largeurPt: 595.28,
    hauteurPt: 841.89,
    largeurUtilePt: 539,
    margePt: 28,
    margeCssMm: 12,
    maxColonnes: 6,
    maxChampsVierge: 5,
    taillePolicePt: 9,
    maxLargeurApercuPx: 794,
  },
};

export const geometrie = (o: Orientation | undefined) => GEOMETRIES[o ?? 'portrait'];

export const ALIGNEMENT_GAUCHE: AlignementResolu = { h: 'left', v: 'middle', pad: 'normal' };

const idCourt = (f: Valeurs) => texteOuVide(f.id).slice(0, 8);

/** A record's reference on a document: its first list column, else the start of its id. */
export function referenceDocument(module: DefinitionModule, f: Valeurs): string {
  return texteOuVide(f[module.colonnes[0]]).trim() || idCourt(f);
}

function texteValeur(c: DefinitionChamp | undefined, v: unknown, devise: string): string {
  if (c && estMonetaire(c)) return formaterMontant(v, devise);
  return c ? texteChamp(c, v) : texteOuVide(v);
}

/** A sheet's rows for a field: one per line of a line field (none without lines), else label and value. */
function rangeesFiche(module: DefinitionModule, c: DefinitionChamp, f: Valeurs, structure: Structure): string[][] {
  if (c.type === 'lignes')
    return lireLignes(f[c.cle]).map((l, i) => [i === 0 ? c.libelle : '', `${texteLigne(l)} = ${formaterMontant(montantLigne(l), structure.devise)}`]);
  return [[c.libelle, texteCellule(module, c, f, structure).trim() || '—']];
}

/** What a cell prints: the date of a record that counts in an evening names that evening too. */
function texteCellule(module: DefinitionModule, c: DefinitionChamp, f: Valeurs, structure: Structure): string {
  if (module.dateDeSoiree && c.cle === champDate(module)) return dateAvecSoiree(module, f, coupureDe(structure));
  return texteValeur(c, f[c.cle], structure.devise);
}

/** Record sheet: label/value pairs, folded into two halves in landscape. */
export function descriptionFiche(
  module: DefinitionModule,
  fiche: Valeurs,
  structure: Structure,
  orientation: Orientation,
): DescriptionDocument {
  const paires = module.champs.flatMap((c) => rangeesFiche(module, c, fiche, structure));
  let entetes: string[];
  let lignes: string[][];
  let largeursColonnes: string[];
  if (orientation === 'landscape') {
    const h = Math.ceil(paires.length / 2);
    lignes = Array.from({ length: h }, (_, i) => [...paires[i], ...(paires[i + h] ?? ['', ''])]);
    entetes = ['Rubrique', 'Information', 'Rubrique', 'Information'];
    largeursColonnes = ['19%', '31%', '19%', '31%'];
  } else {
    lignes = paires;
    entetes = ['Rubrique', 'Information enregistrée'];
    largeursColonnes = ['34%', '66%'];
  }
  return {
    titre: module.objetCentral,
    reference: referenceDocument(module, fiche),
    dateDocument: aujourdhui(),
    structure,
    entetes,
    lignes,
    alignements: entetes.map(() => 'left'),
    largeursColonnes,
    densiteTableau: 'normal',
    signable: true,
    orientation,
    typeDocument: 'fiche',
  };
}

/** Columns of a list document: the list columns, topped up in landscape, capped by the orientation. */
export function colonnesListe(module: DefinitionModule, orientation: Orientation): string[] {
  const max = geometrie(orientation).maxColonnes;
  const cles = [...(module.colonnesDocument ?? module.colonnes)];
  if (orientation === 'landscape') {
    for (const c of module.champs) {
      if (cles.length >= max) break;
      if (c.type !== 'textarea' && c.type !== 'lignes' && !cles.includes(c.cle)) cles.push(c.cle);
    }
  }
  return cles.slice(0, max);
}

/**
 * Whether a column's sum means something: money-like, but not a per-item price (a sum of unit
 * prices is no amount anyone owes).
 */
export function colonneTotalisable(c: DefinitionChamp | undefined): c is DefinitionChamp {
  return !!c && estMonetaire(c) && !c.cle.toLowerCase().startsWith('prix');
}

/** The records a totals row sums (and counts): cancelled ones left out. */
export function fichesTotalisees(module: DefinitionModule, fiches: readonly Valeurs[]): Valeurs[] {
  const exclus = statutsExclus(module);
  return fiches.filter((f) => !estAnnulee(f, exclus));
}

/** The sum printed under a column: cancelled records left out, signed where the register says so. */
export function totalColonne(module: DefinitionModule, cle: string, fiches: readonly Valeurs[]): number {
  const signe = module.totaux?.signe ?? (() => 1);
  return fichesTotalisees(module, fiches).reduce((s, f) => s + signe(f) * nombre(f[cle]), 0);
}

/** First cell of the totals row: a signed sum is a net balance, and both count the rows they sum. */
export function libelleTotaux(module: DefinitionModule, fiches: readonly Valeurs[]): string {
  const n = fichesTotalisees(module, fiches).length;
  return module.totaux?.signe ? `SOLDE NET (${n})` : `TOTAL (${n})`;
}

export function descriptionListe(
  module: DefinitionModule,
  fiches: readonly Valeurs[],
  structure: Structure,
  orientation: Orientation,
  preferences: PreferencesTableau,
  titre: string,
): DescriptionDocument {
  const cles = colonnesListe(module, orientation);
  const champs = cles.map((k) => champParCle(module, k));
  const devise = structure.devise;
  const alignementsEntetes = cles.map((k, j) => resoudreAlignement(preferences, LIGNE_ENTETE, k, champs[j]));
  const lignes = fiches.map((f) => cles.map((k, j) => (champs[j] ? texteCellule(module, champs[j], f, structure) : texteOuVide(f[k]))));
  // Rows without a cell override share one resolved row: a year of records resolves six cells, not 200,000.
  const avecSurcharge = new Set(Object.keys(preferences.cellules).map((c) => c.slice(0, c.lastIndexOf('::'))));
  const commune = cles.map((k, j) => resoudreAlignement(preferences, '', k, champs[j]));
  const alignementsCellules = fiches.map((f) => {
    const id = texteOuVide(f.id);
    return avecSurcharge.has(id) ? cles.map((k, j) => resoudreAlignement(preferences, id, k, champs[j])) : commune;
  });
  let ligneTotaux: string[] | undefined;
  if (fiches.length > 1 && champs.some(colonneTotalisable)) {
    ligneTotaux = cles.map((k, j) =>
      colonneTotalisable(champs[j]) ? formaterMontant(totalColonne(module, k, fiches), devise) : '',
    );
    ligneTotaux[0] = libelleTotaux(module, fiches);
  }
  return {
    titre,
    reference: fiches.length === 1 ? referenceDocument(module, fiches[0]) : undefined,
    dateDocument: aujourdhui(),
    structure,
    entetes: cles.map((k, j) => champs[j]?.libelle ?? k),
    lignes,
    ligneTotaux,
    alignements: alignementsEntetes.map((a) => a.h),
    alignementsEntetes,
    alignementsCellules,
    densiteTableau: preferences.densiteGlobale,
    signable: true,
    orientation,
    typeDocument: 'liste',
  };
}

export function descriptionVierge(module: DefinitionModule, structure: Structure, orientation: Orientation): DescriptionDocument {
  const g = geometrie(orientation);
  const champs = module.champs.filter((c) => c.type !== 'calcule' && c.type !== 'lignes').slice(0, g.maxChampsVierge);
  const entetes = ['Repère', ...champs.map((c) => c.libelle), 'Reporté', 'Réf. app'];
  const nombreLignes = orientation === 'portrait' ? 12 : 10;
  return {
    titre: `Fiche de saisie vierge — ${module.nom}`,
    dateDocument: aujourdhui(),
    structure,
    entetes,
    lignes: Array.from({ length: nombreLignes }, (_, i) => [String(i + 1), ...champs.map(() => ''), '[ ]', '']),
    alignements: entetes.map(() => 'left'),
    densiteTableau: 'normal',
    signable: false,
    orientation,
    typeDocument: 'vierge',
  };
}

export const titreListe = (module: DefinitionModule) => `État — ${module.nom}`;
export const titreSelection = (module: DefinitionModule) => `${module.nom} — Sélection`;

/** A file name a person can find again: the register and the local date and time it was made. */
export function nomFichierDocument(module: DefinitionModule, orientation: Orientation, maintenant = Date.now()): string {
  const registre = normaliser(module.nomCourt).replace(/[^a-z0-9]+/g, '-').replace(/^-|-$/g, '');
  const d = new Date(maintenant);
  const n = (x: number) => String(x).padStart(2, '0');
  const quand = `${d.getFullYear()}-${n(d.getMonth() + 1)}-${n(d.getDate())}-${n(d.getHours())}h${n(d.getMinutes())}m${n(d.getSeconds())}`;
  return `${registre}-${quand}${orientation === 'landscape' ? '-paysage' : ''}.pdf`;
}

export const nomFichierVierge = (module: DefinitionModule, orientation: Orientation) =>
  `fiche-vierge-${module.id}-${orientation}.pdf`;

export interface ResultatDocument {
  ok: boolean;
  message?: string;
  chemin?: string;
}

export type OperationDocument = 'export' | 'impression' | 'vierge';

/** The register screen's status line after a document operation. */
export function messageDocument(operation: OperationDocument, r: ResultatDocument, orientation: Orientation): string {
  const libelle = libelleOrientation(orientation);
  if (r.message) return `${r.message} (${libelle})`;
  if (operation === 'export') return r.ok ? `Export PDF terminé (${libelle}).` : "Échec de l'export PDF.";
  if (operation === 'impression') return r.ok ? `Impression prête (${libelle}).` : 'Impression impossible.';
  return r.ok ? `Fiche vierge PDF générée (${libelle}).` : 'Échec fiche vierge.';
}
