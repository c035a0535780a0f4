// Pure logic of the record list: search normalisation, filtering, sorting, indicators on the shown
// records, header text, badge colours and the compact phone table.

import { contientUnMot, texteOuVide } from '../texte';
import {
  champParCle,
  champStatut,
  estArgentSelonMots,
  estMonetaire,
  type DefinitionChamp,
  type DefinitionModule,
  type Valeurs,
} from './catalogue';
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
  return texte
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase()
    .replace(/œ/g, 'oe')
    .replace(/æ/g, 'ae')
    .trim();
}

// Records are immutable once loaded, so their search text is computed once per object.
const textesRecherche = new WeakMap<object, string>();

export function texteRecherche(fiche: Valeurs): string {
  let t = textesRecherche.get(fiche);
  if (t === undefined) {
    t = normaliser(
      Object.values(fiche)
        .map(texteOuVide)
        .join(' '),
    );
    textesRecherche.set(fiche, t);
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

export function comparateur(module: DefinitionModule, cle: string, sens: Sens): (a: Valeurs, b: Valeurs) => number {
  const f = sens === 'asc' ? 1 : -1;
  const c = champParCle(module, cle);
  if (c && estNumerique(c)) return (a, b) => f * (nombre(a[cle]) - nombre(b[cle]));
  if (c?.type === 'date')
    return (a, b) => {
      const x = cleDate(a[cle]);
      const y = cleDate(b[cle]);
      return f * (x < y ? -1 : x > y ? 1 : 0);
    };
  return (a, b) => f * collateur.compare(texteOuVide(a[cle]), texteOuVide(b[cle]));
}

/** Next sort after a click on a column head. */
export function basculerTri(actuelle: string | null, sens: Sens, cle: string): { triColonne: string; triSens: Sens } {
  if (actuelle === cle) return { triColonne: cle, triSens: sens === 'asc' ? 'desc' : 'asc' };
  return { triColonne: cle, triSens: 'asc' };
}

/** Loaded order: most recent write first. */
export function ordreChargement(fiches: readonly Valeurs[]): Valeurs[] {
  const m = (f: Valeurs) => texteOuVide(f.modifie_le);
  return [...fiches].sort((a, b) => (m(a) < m(b) ? 1 : m(a) > m(b) ? -1 : 0));
}

// ---------- shown records ----------

/** Records in list order; a stable sort, so ties keep the loaded order. */
export function trierFiches(module: DefinitionModule, fiches: readonly Valeurs[], triColonne: string | null, triSens: Sens): Valeurs[] {
  const t = [...fiches];
  if (triColonne) t.sort(comparateur(module, triColonne, triSens));
  return t;
}

/** Status filter and search; keeps the given order. */
export function filtrerFiches(
  module: DefinitionModule,
  fiches: readonly Valeurs[],
  recherche: string,
  filtreStatut: string,
): Valeurs[] {
  const q = normaliser(recherche);
  const statut = champStatut(module);
  const filtrer = filtreStatut !== TOUS && !!statut;
  if (!filtrer && q === '') return fiches as Valeurs[];
  return fiches.filter(
    (f) => (!filtrer || f[statut!.cle] === filtreStatut) && (q === '' || texteRecherche(f).includes(q)),
  );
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
