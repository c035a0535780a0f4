// The local database: one Dexie instance opened for the life of the page.
import Dexie, { type DBCore, type DBCoreMutateRequest, type Middleware, type Table } from 'dexie';
import { APPLICATION } from '../application';
import { catalogue, tablesModules } from '../engine/catalogue';
import type { Valeurs } from '../engine/modele';

export const NOM_BASE = 'velmor_' + APPLICATION.identifiantPaquet.replace(/[^A-Za-z0-9]/g, '_');

/** Envelope carried by every register record, around the module's own values. */
export interface Fiche extends Valeurs {
  id: string;
  op_uuid: string;
  version_enregistrement: number;
  cree_le: string;
  modifie_le: string;
  est_exemple: boolean;
  est_formation: boolean;
}

export interface Tombstone {
  table: string;
  id: string;
  deleted_at: string;
  deleted_by: string;
  /** The version deleted, when the record was held. */
  version_enregistrement?: number;
}

export interface EntreeJournal {
  id: string;
  horodatage: string;
  utilisateur: string;
  action: string;
  cible: string;
  details: string;
  hash_precedent: string;
  hash_courant: string;
}

export interface CleValeur {
  cle: string;
  valeur: unknown;
}

/** Indexes of a module table: the envelope's, then the first four list columns without repeats. */
export function indexesModule(colonnes: readonly string[]): string[] {
  const indexes = ['cree_le', 'est_exemple', 'est_formation'];
  for (const c of colonnes.slice(0, 4)) if (!indexes.includes(c)) indexes.push(c);
  return indexes;
}

export function schemaBase(): Record<string, string> {
  const schema: Record<string, string> = {
    comptes: 'id, identifiant, role, actif',
    parametres: 'cle',
    journal: 'id, horodatage, action, cible',
    meta: 'cle',
    formation: 'id, apprenant_id, module_id, etat',
  };
  for (const m of catalogue) {
    const indexes = indexesModule(m.colonnes);
    // Unique codes are looked up on every creation.
    for (const c of m.champs) if (c.unique && !indexes.includes(c.cle)) indexes.push(c.cle);
    schema[m.table] = ['id', ...indexes].join(', ');
  }
  return schema;
}

let changements = 0;

/** What was written since the sharing cycle last took it: record ids per register table, meta keys. */
export interface Changements {
  fiches: Map<string, Set<string>>;
  meta: Set<string>;
  /** Accounts, settings, or a deletion by range: only a whole snapshot says it. */
  autres: boolean;
}

const nouveauxChangements = (): Changements => ({ fiches: new Map(), meta: new Set(), autres: false });
let enCours = nouveauxChangements();

/** Hands over what was written since the last call, and starts a new account of it. */
export function prendreChangements(): Changements {
  const pris = enCours;
  enCours = nouveauxChangements();
  return pris;
}

/** Gives back changes that could not be published, to go with the next ones. */
export function rendreChangements(c: Changements): void {
  for (const [table, ids] of c.fiches) {
    const liste = enCours.fiches.get(table) ?? new Set<string>();
    for (const id of ids) liste.add(id);
    enCours.fiches.set(table, liste);
  }
  for (const cle of c.meta) enCours.meta.add(cle);
  enCours.autres ||= c.autres;
}

const TABLES_REGISTRES = new Set(tablesModules);

function noterChangement(nom: string, requete: DBCoreMutateRequest): void {
  const registre = TABLES_REGISTRES.has(nom);
  if (!registre && nom !== 'meta') {
    enCours.autres = true;
    return;
  }
  if (requete.type === 'deleteRange') {
    enCours.autres = true;
    return;
  }
  const cles: unknown[] =
    requete.type === 'delete'
      ? requete.keys
      : (requete.keys ?? requete.values.map((v) => (v as Record<string, unknown>)[registre ? 'id' : 'cle']));
  const cible = registre ? (enCours.fiches.get(nom) ?? new Set<string>()) : enCours.meta;
  for (const c of cles) if (typeof c === 'string') cible.add(c);
  if (registre) enCours.fiches.set(nom, cible);
}

/**
 * Bumped by every write to what a sharing snapshot carries (registers, accounts, settings, meta);
 * journal and training writes do not count. Lets the sharing cycle publish only after a change.
 */
export function compteurChangements(): number {
  return changements;
}

const compteur: Middleware<DBCore> = {
  stack: 'dbcore',
  name: 'compteurChangements',
  create: (bas) => ({
    ...bas,
    table(nom) {
      const t = bas.table(nom);
      if (nom === 'journal' || nom === 'formation') return t;
      return {
        ...t,
        mutate(requete) {
          changements++;
          noterChangement(nom, requete);
          return t.mutate(requete);
        },
      };
    },
  }),
};

class BaseVelmor extends Dexie {
  comptes!: Table<Valeurs & { id: string }, string>;
  parametres!: Table<CleValeur, string>;
  journal!: Table<EntreeJournal, string>;
  meta!: Table<CleValeur, string>;
  formation!: Table<Valeurs & { id: string }, string>;

  constructor() {
    super(NOM_BASE);
    this.version(1).stores(schemaBase());
    this.use(compteur);
  }

  /** A register table; refuses any name that is not one of the five. */
  module(table: string): Table<Fiche, string> {
    if (!tablesModules.includes(table)) throw new Error(`Table inconnue : ${table}`);
    return this.table(table);
  }
}

export const db = new BaseVelmor();

export function ouvrirBase(): Promise<unknown> {
  return db.open();
}

export function lireTable(table: string): Promise<Fiche[]> {
  return db.module(table).toArray();
}

/**
 * A whole table read in slices by primary key, inside one read transaction (a consistent copy):
 * each slice is copied into the page in its own short task, where one read of a year of records
 * holds the page for a few hundred milliseconds.
 */
export function lireTableParTranches(table: string, taille = 2000): Promise<Fiche[]> {
  const t = db.module(table);
  return db.transaction('r', t, async () => {
    const tout: Fiche[] = [];
    let tranche = await t.orderBy(':id').limit(taille).toArray();
    for (;;) {
      for (const f of tranche) tout.push(f);
      if (tranche.length < taille) return tout;
      tranche = await t.where(':id').above(tranche[tranche.length - 1].id).limit(taille).toArray();
    }
  });
}

export function lireFiche(table: string, id: string): Promise<Fiche | undefined> {
  return db.module(table).get(id);
}

export async function lireParametre<T = unknown>(cle: string): Promise<T | undefined> {
  return (await db.parametres.get(cle))?.valeur as T | undefined;
}

export async function ecrireParametre(cle: string, valeur: unknown): Promise<void> {
  await db.parametres.put({ cle, valeur });
}

export async function lireMeta<T = unknown>(cle: string): Promise<T | undefined> {
  return (await db.meta.get(cle))?.valeur as T | undefined;
}

export async function ecrireMeta(cle: string, valeur: unknown): Promise<void> {
  await db.meta.put({ cle, valeur });
}

/**
 * Whether practice records may be in the registers: every write that can store one sets it, and a
 * full count that finds none clears it. Absent (a store from before it existed) means unknown.
 */
export const CLE_FICHES_FORMATION = 'fiches_formation';

/** Called inside the writing transaction (which must cover `meta`) when it stores practice records. */
export async function noterFichesFormation(fiches: readonly { est_formation?: unknown }[]): Promise<void> {
  if (fiches.some((f) => f.est_formation === true)) await db.meta.put({ cle: CLE_FICHES_FORMATION, valeur: true });
}

/**
 * Records per module id, practice records left out. Without practice records the store's own
 * counts answer at once; otherwise the tables are read whole (booleans cannot be indexed, and one
 * getAll per table is several times faster than a filtering cursor), and a count that finds no
 * practice record left clears the mark.
 */
export async function compterFiches(): Promise<Record<string, number>> {
  const tables = catalogue.map((m) => db.module(m.table));
  if ((await lireMeta(CLE_FICHES_FORMATION)) === false) {
    const n = await Promise.all(tables.map((t) => t.count()));
    return Object.fromEntries(catalogue.map((m, i) => [m.id, n[i]]));
  }
  return db.transaction('rw', [...tables, db.meta], async () => {
    const lues = await Promise.all(tables.map((t) => t.toArray()));
    const formation = lues.some((l) => l.some((f) => f.est_formation === true));
    await db.meta.put({ cle: CLE_FICHES_FORMATION, valeur: formation });
    return Object.fromEntries(catalogue.map((m, i) => [m.id, lues[i].filter((f) => f.est_formation !== true).length]));
  });
}

/** Records sent to the store in one go inside a transaction: each slice's cloning is its own short task. */
const FICHES_PAR_TRANCHE = 50;

/** Calls `ecrire` on successive slices of `liste` (with where each starts), each after the one before has been stored. */
export async function parTranches<T>(
  liste: readonly T[],
  ecrire: (tranche: T[], debut: number) => Promise<unknown>,
  taille = FICHES_PAR_TRANCHE,
): Promise<void> {
  for (let i = 0; i < liste.length; i += taille) await ecrire(liste.slice(i, i + taille), i);
}
