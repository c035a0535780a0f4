// Pure logic of the record list: search normalisation, filtering, sorting, indicators on the shown
// records, header text, badge colours and the compact phone table.

import { contientUnMot, texteOuVide } from '../texte';
import {
  calculerIndicateurs,
  champParCle,
  champStatut,
  estArgentSelonMots,
  estMonetaire,
  type DefinitionChamp,
  type DefinitionModule,
  type Valeurs,
} from './modele';
import { nombre } from './valeurs';

export const TOUS = 'TOUS';
export type Sens = 'asc' | 'desc';

export interface EtatListe {
  recherche: string;
  filtreStatut: string;
  triColonne: string | null;
  triSens: Sens;
  scrollY: number;
}

// ---------- list-state memory (lives as long as the page) ----------

const memoire = new Map<string, EtatListe>();

export function lireEtatListe(module: DefinitionModule): EtatListe {
  const m = memoire.get(module.id);
  return {
    recherche: m?.recherche ?? '',
    filtreStatut: m?.filtreStatut ?? TOUS,
    triColonne: m ? m.triColonne : (module.triDefaut?.colonne ?? null),
    triSens: m?.triSens ?? module.triDefaut?.sens ?? 'desc',
    scrollY: m?.scrollY ?? 0,
  };
}

export function ecrireEtatListe(moduleId: string, etat: Partial<EtatListe>): void {
  const avant = memoire.get(moduleId) ?? { recherche: '', filtreStatut: TOUS, triColonne: null, triSens: 'desc', scrollY: 0 };
  memoire.set(moduleId, { ...avant, ...etat });
}

export function oublierEtatsListe(): void {
  memoire.clear();
}

// ---------- search ----------

/**
 * Accent- and case-free form for searching. Ligatures are folded by hand: canonical decomposition
 * leaves "œ" and "æ" whole, so "boeuf" would not find "bœuf".
 */
export function normaliser(texte: string): string {
  return replier(texte).trim();
}

function replier(texte: string): string {
  return texte
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase()
    .replace(/œ/g, 'oe')
    .replace(/æ/g, 'ae');
}

// Folding works value by value (a space between two values stops every rule it applies), so a
// value met again (a status, a table, a regular's name) is folded once, and plain ASCII only lowered.
const RE_ASCII = /^[\x00-\x7f]*$/;
const replies = new Map<string, string>();

function texteReplie(t: string): string {
  if (RE_ASCII.test(t)) return t.toLowerCase();
  let r = replies.get(t);
  if (r === undefined) {
    if (replies.size >= 20000) replies.clear();
    r = replier(t);
    replies.set(t, r);
  }
  return r;
}

function valeurRepliee(v: unknown): string {
  if (typeof v === 'string') return texteReplie(v);
  if (typeof v === 'number' && Number.isFinite(v)) return String(v);
  if (typeof v === 'boolean') return v ? 'true' : 'false';
  // A bill's lines: their articles and numbers are found like any other value (String() of a
  // plain object would read "[object Object]"); other values read as String() reads them.
  if (Array.isArray(v)) {
    let t = '';
    for (let i = 0; i < v.length; i++) t += (i > 0 ? ',' : '') + valeurRepliee(v[i]);
    return t;
  }
  if (v !== null && typeof v === 'object' && v.toString === Object.prototype.toString) {
    let t = '';
    for (const k in v) t += (t === '' ? '' : ' ') + valeurRepliee((v as Record<string, unknown>)[k]);
    return t;
  }
  return texteReplie(texteOuVide(v));
}

/** The record's values, folded as `normaliser` folds them, in one text. */
export function texteRecherche(fiche: Valeurs): string {
  const morceaux: string[] = [];
  for (const cle in fiche) morceaux.push(valeurRepliee(fiche[cle]));
  return morceaux.join(' ').trim();
}

// Records are immutable once loaded: their texts are built once per loaded list, and kept in a
// plain map (a weak map of every record would slow each full garbage collection).
export class TextesRecherche {
  private readonly textes = new Map<Valeurs, string>();

  constructor(private readonly fiches: readonly Valeurs[]) {}

  texte(f: Valeurs): string {
    let t = this.textes.get(f);
    if (t === undefined) {
      t = texteRecherche(f);
      this.textes.set(f, t);
    }
    return t;
  }

  /** Builds every text ahead of the first search. */
  preparer(): void {
    for (const f of this.fiches) this.texte(f);
  }
}

const textesParListe = new WeakMap<readonly Valeurs[], TextesRecherche>();

/** The search texts of a loaded list: built when a search first needs them, or all ahead. */
export function textesRecherche(fiches: readonly Valeurs[]): TextesRecherche {
  let t = textesParListe.get(fiches);
  if (!t) {
    t = new TextesRecherche(fiches);
    textesParListe.set(fiches, t);
  }
  return t;
}

// ---------- sorting ----------

const collateur = new Intl.Collator('fr');
const RE_DATE_AFFICHAGE = /^(\d{2})\/(\d{2})\/(\d{4})$/;

function cleDate(v: unknown): string {
  const t = texteOuVide(v);
  const m = RE_DATE_AFFICHAGE.exec(t.trim());
  return m ? `${m[3]}-${m[2]}-${m[1]}` : t;
}

const estNumerique = (c: DefinitionChamp) => estMonetaire(c) || c.type === 'entier';

/** A column's order as a key read once per record and a comparison of two keys. */
interface Ordre<K> {
  cleDe: (f: Valeurs) => K;
  comparer: (x: K, y: K) => number;
}

const ordre = <K>(cleDe: (f: Valeurs) => K, comparer: (x: K, y: K) => number) => ({ cleDe, comparer }) as Ordre<unknown>;

function ordreColonne(module: DefinitionModule, cle: string, sens: Sens): Ordre<unknown> {
  const f = sens === 'asc' ? 1 : -1;
  const c = champParCle(module, cle);
  if (c && estNumerique(c)) return ordre((a) => nombre(a[cle]), (x, y) => f * (x - y));
  if (c?.type === 'date') return ordre((a) => cleDate(a[cle]), (x, y) => f * (x < y ? -1 : x > y ? 1 : 0));
  return ordre((a) => texteOuVide(a[cle]), (x, y) => f * collateur.compare(x, y));
}

export function comparateur(module: DefinitionModule, cle: string, sens: Sens): (a: Valeurs, b: Valeurs) => number {
  const o = ordreColonne(module, cle, sens);
  return (a, b) => o.comparer(o.cleDe(a), o.cleDe(b));
}

/** A stable sort that reads each record's key once rather than at every comparison. */
function trierSelon<K>(fiches: readonly Valeurs[], { cleDe, comparer }: Ordre<K>): Valeurs[] {
  const cles = fiches.map(cleDe);
  const rangs = fiches.map((_, i) => i);
  rangs.sort((i, j) => comparer(cles[i], cles[j]));
  return rangs.map((i) => fiches[i]);
}

/** Next sort after a click on a column head. */
export function basculerTri(actuelle: string | null, sens: Sens, cle: string): { triColonne: string; triSens: Sens } {
  if (actuelle === cle) return { triColonne: cle, triSens: sens === 'asc' ? 'desc' : 'asc' };
  return { triColonne: cle, triSens: 'asc' };
}

/** Loaded order: most recent write first. */
export function ordreChargement(fiches: readonly Valeurs[]): Valeurs[] {
  return trierSelon(fiches, { cleDe: (f) => texteOuVide(f.modifie_le), comparer: (x, y) => (x < y ? 1 : x > y ? -1 : 0) });
}

// ---------- shown records ----------

/** Records in list order; a stable sort, so ties keep the loaded order. */
export function trierFiches(module: DefinitionModule, fiches: readonly Valeurs[], triColonne: string | null, triSens: Sens): Valeurs[] {
  return triColonne ? trierSelon(fiches, ordreColonne(module, triColonne, triSens)) : [...fiches];
}

/** The status a filter keeps (null: all) and the folded query. */
function critere(module: DefinitionModule, recherche: string, filtreStatut: string) {
  const statut = champStatut(module);
  return { cle: statut?.cle ?? '', statut: filtreStatut !== TOUS && statut ? filtreStatut : null, q: normaliser(recherche) };
}

type Critere = ReturnType<typeof critere>;

const retenue = ({ cle, statut, q }: Critere, f: Valeurs, texte: () => string) =>
  (statut === null || f[cle] === statut) && (q === '' || texte().includes(q));

/** Status filter and search; keeps the given order. */
export function filtrerFiches(
  module: DefinitionModule,
  fiches: readonly Valeurs[],
  recherche: string,
  filtreStatut: string,
): Valeurs[] {
  const c = critere(module, recherche, filtreStatut);
  if (c.statut === null && c.q === '') return fiches as Valeurs[];
  return fiches.filter((f) => retenue(c, f, () => texteRecherche(f)));
}

interface Resultat extends Critere {
  /** Places in the sorted list, null for all of it. */
  rangs: number[] | null;
  fiches: Valeurs[];
}

/**
 * Filters one sorted list keystroke after keystroke, as `filtrerFiches` does. The last few results
 * are kept: a query met again (a deleted letter) gets its result back, the same array, and a query
 * containing an earlier one under the same or no status filter only searches that one's result, a
 * subset in list order. Indicators are computed once per result.
 */
export class FiltreListe {
  private resultats: Resultat[] = [];
  /** The texts in list order, taken at the first search: a list only shown never builds them. */
  private textesTries: string[] | null = null;
  private readonly valeurs = new WeakMap<readonly Valeurs[], { non: ReadonlySet<string>; n: number[] }>();

  constructor(
    private readonly module: DefinitionModule,
    private readonly triees: readonly Valeurs[],
    private readonly textes: TextesRecherche,
    private readonly garder = 8,
  ) {}

  filtrer(recherche: string, filtreStatut: string): Valeurs[] {
    const c = critere(this.module, recherche, filtreStatut);
    const i = this.resultats.findIndex((r) => r.statut === c.statut && r.q === c.q);
    const r = i >= 0 ? this.resultats.splice(i, 1)[0] : this.chercher(c);
    this.resultats.unshift(r);
    this.resultats.length = Math.min(this.resultats.length, this.garder);
    return r.fiches;
  }

  private chercher(c: Critere): Resultat {
    if (c.statut === null && c.q === '') return { ...c, rangs: null, fiches: this.triees as Valeurs[] };
    let base: number[] | null = null;
    for (const r of this.resultats)
      if (r.rangs && (base === null || r.rangs.length < base.length) && (r.statut === null || r.statut === c.statut) && c.q.includes(r.q))
        base = r.rangs;
    const rangs: number[] = [];
    const textes = c.q === '' ? [] : (this.textesTries ??= this.triees.map((f) => this.textes.texte(f)));
    const garder = (i: number) => {
      if (retenue(c, this.triees[i], () => textes[i])) rangs.push(i);
    };
    if (base) base.forEach(garder);
    else for (let i = 0; i < this.triees.length; i++) garder(i);
    return { ...c, rangs, fiches: rangs.map((i) => this.triees[i]) };
  }

  /** Indicators of a result, leaving out the records not synchronised. */
  indicateurs(affichees: readonly Valeurs[], nonSynchronisees: ReadonlySet<string>): number[] {
    let v = this.valeurs.get(affichees);
    if (v?.non !== nonSynchronisees) {
      v = { non: nonSynchronisees, n: calculerIndicateurs(this.module, fichesIndicateurs(fichesComptees(affichees, nonSynchronisees))) };
      this.valeurs.set(affichees, v);
    }
    return v.n;
  }
}

/**
 * Shown records. Filtering a stably sorted list gives the same order as sorting the filtered one,
 * so the screen sorts once per sort change and only filters on each keystroke.
 */
export function fichesAffichees(
  module: DefinitionModule,
  fiches: readonly Valeurs[],
  etat: Pick<EtatListe, 'recherche' | 'filtreStatut' | 'triColonne' | 'triSens'>,
): Valeurs[] {
  return filtrerFiches(module, trierFiches(module, fiches, etat.triColonne, etat.triSens), etat.recherche, etat.filtreStatut);
}

export const estExemple = (f: Valeurs) => f.est_exemple === true;

/** Samples are left out of the figures unless nothing else is shown. */
export function fichesIndicateurs(affichees: readonly Valeurs[]): readonly Valeurs[] {
  return affichees.some((f) => !estExemple(f)) ? affichees.filter((f) => !estExemple(f)) : affichees;
}

export function texteEnTete(affichees: readonly Valeurs[], peutEcrire: boolean): string {
  const n = affichees.length;
  let t = `${n} ${n <= 1 ? 'élément' : 'éléments'}`;
  if (n > 0 && affichees.every(estExemple)) t += ' (exemples)';
  if (!peutEcrire) t += ' · Lecture seule';
  return t;
}

// ---------- badges ----------

/** The mark of a record whose shown version another device has not settled yet. */
export const MARQUE_NON_SYNCHRONISEE = 'Non synchronisé';

/** The records that count in totals: the shown ones but those not synchronised. */
export function fichesComptees(fiches: readonly Valeurs[], nonSynchronisees: ReadonlySet<string>): readonly Valeurs[] {
  return nonSynchronisees.size ? fiches.filter((f) => !nonSynchronisees.has(String(f.id))) : fiches;
}

/** Every table's records that count in totals, given the ids not synchronised per table. */
export function tablesComptees(
  tables: Readonly<Record<string, readonly Valeurs[] | undefined>>,
  non: Readonly<Record<string, readonly string[]>>,
): Record<string, readonly Valeurs[] | undefined> {
  const resultat: Record<string, readonly Valeurs[] | undefined> = {};
  for (const [t, liste] of Object.entries(tables)) resultat[t] = liste && non[t]?.length ? fichesComptees(liste, new Set(non[t])) : liste;
  return resultat;
}

/** "2 fiche(s) non synchronisée(s), hors totaux" for the shown records, or '' when there is none. */
export function texteHorsTotaux(fiches: readonly Valeurs[], nonSynchronisees: ReadonlySet<string>): string {
  const n = nonSynchronisees.size ? fiches.filter((f) => nonSynchronisees.has(String(f.id))).length : 0;
  return n ? `${n} fiche(s) non synchronisée(s), hors totaux` : '';
}

export type CouleurBadge = 'vert' | 'orange' | 'rouge' | 'gris' | '';

export function couleurBadge(statut: unknown): CouleurBadge {
  const s = texteOuVide(statut).toLowerCase();
  const a = (mots: string[]) => contientUnMot(s, mots);
  if (a(['pay', 'valid', 'term', 'actif', 'service', 'confirm'])) return 'vert';
  if (a(['attent', 'cours', 'bas', 'planif', 'garage', 'suivi'])) return 'orange';
  if (a(['annul', 'rejet', 'retard', 'suspend'])) return 'rouge';
  if (a(['archiv'])) return 'gris';
  return '';
}

// ---------- phone table ----------

export type Alignement = 'gauche' | 'centre' | 'droite';

export interface ColonneTelephone {
  cle: string;
  titre: string;
  alignement: Alignement;
  argent: boolean;
}

const MOTS_ARGENT_TELEPHONE = ['montant', 'solde', 'total', 'verse', 'attendu', 'arriere', 'avance', 'cout', 'prix', 'part_'];

/** Money in the phone table's sense (the column that gets a total). */
export function estArgentTelephone(c: DefinitionChamp): boolean {
  return estArgentSelonMots(c, MOTS_ARGENT_TELEPHONE, ['moyenne', 'pct']);
}

export function libelleCourt(libelle: string): string {
  const l = libelle.replace(/\s*\([^)]*\)/g, '').trim();
  if (/^num[ée]ro/i.test(l) || l.toLowerCase().includes('n°')) return 'Réf.';
  for (const mot of ['Statut', 'Date', 'Montant', 'Prix'])
    if (new RegExp(`^${mot}(?![\\p{L}\\p{N}])`, 'u').test(l)) return mot;
  if (l.length <= 13) return l;
  const premier = l.split(/\s+/)[0];
  if (premier.length >= 4 && premier.length <= 13) return premier;
  return l.slice(0, 12);
}

export function alignementColonne(c: DefinitionChamp): Alignement {
  if (estMonetaire(c) || estArgentTelephone(c) || c.type === 'entier') return 'droite';
  if (c.type === 'statut' || c.type === 'date') return 'centre';
  return 'gauche';
}

/** The three columns of the phone table: reference, fillers, money, status. */
export function colonnesTelephone(module: DefinitionModule): ColonneTelephone[] {
  const champs = module.colonnes.map((k) => champParCle(module, k)).filter((c): c is DefinitionChamp => !!c);
  if (!champs.length) return [];
  const premier = champs[0];
  const statut = champs.find((c) => c.type === 'statut');
  const argent = champs.slice(1).find(estArgentTelephone);
  const max = statut ? 2 : 3;
  const choisis = [premier];
  for (const c of champs.slice(1)) {
    if (choisis.length >= max) break;
    if (c !== statut && c !== argent) choisis.push(c);
  }
  if (argent) {
    if (choisis.length < max) choisis.push(argent);
    else if (choisis.length >= 2) choisis[choisis.length - 1] = argent;
  }
  if (statut) choisis.push(statut);
  return choisis.map((c) => ({
    cle: c.cle,
    titre: libelleCourt(c.libelle),
    alignement: alignementColonne(c),
    argent: estMonetaire(c) || estArgentTelephone(c),
  }));
}

/** Footer sums of the money columns over the shown records, rounded to cents. */
export function totauxColonnes(colonnes: readonly ColonneTelephone[], fiches: readonly Valeurs[]): Record<string, number> {
  const t: Record<string, number> = {};
  for (const c of colonnes) {
    if (!c.argent) continue;
    let s = 0;
    for (const f of fiches) {
      const n = typeof f[c.cle] === 'number' ? (f[c.cle] as number) : Number(f[c.cle]);
      if (Number.isFinite(n)) s += n;
    }
    t[c.cle] = Math.round(s * 100) / 100;
  }
  return t;
}

/** Value of the first column, or the id: used in checkbox names and sheet titles. */
export function valeurPremiereColonne(module: DefinitionModule, fiche: Valeurs): string {
  return texteOuVide(fiche[module.colonnes[0]]) || texteOuVide(fiche.id);
}
