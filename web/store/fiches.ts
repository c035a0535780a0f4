// Writes to the five registers, keeping envelope, tombstones and journal consistent.
import { catalogue, tablesModules } from '../engine/catalogue';
import { calculerChamps, type Valeurs } from '../engine/modele';
import { db, lireMeta, noterFichesFormation, parTranches, type Fiche, type Tombstone } from './base';
import { uuid } from './crypto';
import { chainer, derniereEntree, journaliser } from './journal';
import { texteOuVide } from '../texte';
import { codeLibre, CodesLibres, debutCode } from '../engine/codes';
import { estObjet } from '../json';
import { ligneeApres } from '../replication/lignee';

export const MAX_TOMBSTONES = 2000;
const CLE_TOMBSTONES = 'tombstones_sync';

const cleTombstone = (t: { table: string; id: string }) => `${t.table}\u0000${t.id}`;
const tablesTous = () => [...tablesModules.map((t) => db.module(t)), db.journal, db.meta];

/**
 * Merges incoming tombstones into a list: a known pair is replaced where it stands, a new pair is
 * appended; the oldest entries beyond the bound are dropped.
 */
export function fusionnerListes(liste: readonly Tombstone[], entrants: readonly Tombstone[]): Tombstone[] {
  const parCle = new Map<string, Tombstone>();
  for (const t of liste) parCle.set(cleTombstone(t), t);
  for (const t of entrants) parCle.set(cleTombstone(t), t);
  return [...parCle.values()].slice(-MAX_TOMBSTONES);
}

export async function lireTombstones(): Promise<Tombstone[]> {
  const v = await lireMeta(CLE_TOMBSTONES);
  return Array.isArray(v) ? (v as Tombstone[]) : [];
}

async function ecrireTombstones(liste: Tombstone[]): Promise<void> {
  await db.meta.put({ cle: CLE_TOMBSTONES, valeur: liste });
}

/** The version a write stores over `stocke` (absent for a new record). */
function nouvelleVersion(valeurs: Valeurs, stocke: Fiche | undefined, id: string, op: string, formation: boolean, now: string, aussiSur: readonly Valeurs[] = []): Fiche {
  const precedents: Valeurs[] = stocke ? [stocke, ...aussiSur] : [...aussiSur];
  const fiche: Fiche = {
    ...stocke,
    ...valeurs,
    id,
    op_uuid: op,
    version_enregistrement: Math.max(0, ...precedents.map((p) => Number(p.version_enregistrement) || 0)) + 1,
    cree_le: stocke?.cree_le ?? now,
    modifie_le: now,
    est_exemple: (valeurs.est_exemple ?? stocke?.est_exemple ?? false) === true,
    est_formation: formation,
  };
  // A plain write descends from the stored version (and a merge from the other side too); only a
  // settlement carries `arbitrage`.
  if (precedents.length) fiche.ascendance = ligneeApres(...precedents);
  delete fiche.arbitrage;
  return fiche;
}

interface Ecrite {
  fiche: Fiche;
  creation: boolean;
}

/** Puts written versions, clears their tombstones and journals them, inside the caller's transaction. */
async function stockerVersions(table: string, ecrites: readonly Ecrite[], utilisateur: string, formation: boolean): Promise<void> {
  if (ecrites.length === 0) return;
  const t = db.module(table);
  // Both reads at once, before the writes: a batch waits on the store as few times as it can.
  const [liste, dernier] = formation ? [[], undefined] : await Promise.all([lireTombstones(), derniereEntree()]);
  // A record written again under a deleted id goes on from the deleted version: a device's change
  // made on that old version must not read as newer than this one.
  const supprimees = new Map(liste.filter((x) => x.table === table && x.version_enregistrement).map((x) => [x.id, Number(x.version_enregistrement)]));
  for (const e of ecrites) if (e.creation && supprimees.has(e.fiche.id)) e.fiche.version_enregistrement = supprimees.get(e.fiche.id)! + 1;
  const entrees = formation
    ? []
    : chainer(
        dernier,
        utilisateur,
        ecrites.map(({ fiche, creation }) => ({
          action: creation ? 'CREATION' : 'MODIFICATION',
          cible: `${table}:${fiche.id}`,
          details: `version=${fiche.version_enregistrement}`,
        })),
      );
  // Each slice's records and journal entries go together: one short cloning task, one wait.
  await parTranches(ecrites, async (tranche, debut) => {
    const journal = entrees.slice(debut, debut + tranche.length);
    await Promise.all([t.bulkPut(tranche.map((e) => e.fiche)), journal.length ? db.journal.bulkAdd(journal) : undefined]);
  });
  await noterFichesFormation(ecrites.map((e) => e.fiche));
  const ids = new Set(ecrites.map((e) => e.fiche.id));
  const reste = liste.filter((x) => !(x.table === table && ids.has(x.id)));
  if (reste.length !== liste.length) await ecrireTombstones(reste);
}

/** One create-or-update inside the caller's transaction (which covers the table, journal and meta). */
async function ecrireFiche(table: string, valeurs: Valeurs, utilisateur: string, formation: boolean, now: string, aussiSur: readonly Valeurs[] = []): Promise<Fiche> {
  const id = texteOuVide(valeurs.id) || uuid();
  const op = texteOuVide(valeurs.op_uuid) || uuid();
  const stocke = await db.module(table).get(id);
  if (stocke && stocke.op_uuid === op) return stocke;
  if (!stocke) valeurs = await codesLibres(table, valeurs);
  const fiche = nouvelleVersion(valeurs, stocke, id, op, formation, now, aussiSur);
  await stockerVersions(table, [{ fiche, creation: !stocke }], utilisateur, formation);
  return fiche;
}

/**
 * Create-or-update of one register record; a replayed `op_uuid` returns the stored record untouched.
 * `aussiSur`: other versions the write merges, so it descends from them as from the stored one.
 */
export async function enregistrerFiche(
  table: string,
  valeurs: Valeurs,
  utilisateur: string,
  formation = false,
  aussiSur: readonly Valeurs[] = [],
): Promise<Fiche> {
  const now = new Date().toISOString();
  return db.transaction('rw', [db.module(table), db.journal, db.meta], async () => await ecrireFiche(table, valeurs, utilisateur, formation, now, aussiSur));
}

/** Several records written together, each journaled: all of them or none. */
export async function enregistrerFiches(
  ecritures: readonly { table: string; valeurs: Valeurs }[],
  utilisateur: string,
  formation = false,
): Promise<Fiche[]> {
  const now = new Date().toISOString();
  const tables = [...new Set(ecritures.map((e) => e.table))].map((t) => db.module(t));
  return db.transaction('rw', [...tables, db.journal, db.meta], async () => {
    const fiches: Fiche[] = [];
    for (const e of ecritures) fiches.push(await ecrireFiche(e.table, e.valeurs, utilisateur, formation, now));
    return fiches;
  });
}

/**
 * Writes records of one register in batches (a file import). Each batch is one transaction, all or
 * none, journaled as single writes are; batches are written in call order, and none after one that
 * failed. New records' automatic codes stay unique across the whole import: the codes taken are
 * read once per prefix, and each batch's choices are checked against the store, where a form may
 * have saved one since.
 */
export function importeurFiches(table: string, utilisateur: string, formation = false): (lot: readonly Valeurs[]) => Promise<Fiche[]> {
  const t = db.module(table);
  const champs = (catalogue.find((m) => m.table === table)?.champs ?? [])
    .filter((c) => c.unique)
    .map((c) => ({ cle: c.cle, libres: new CodesLibres(), lus: new Set<string>() }));
  let file: Promise<unknown> = Promise.resolve();
  let panne: unknown;

  async function ecrireLot(lot: readonly Valeurs[]): Promise<Fiche[]> {
    const now = new Date().toISOString();
    return db.transaction('rw', [t, db.journal, db.meta], async () => {
      const lignes = lot.map((valeurs) => ({ valeurs, id: texteOuVide(valeurs.id) || uuid(), op: texteOuVide(valeurs.op_uuid) || uuid() }));
      // Only a row that names its record can find one stored (a file's rows name none).
      const nommees = lot.flatMap((v, i) => (texteOuVide(v.id) ? [i] : []));
      const stockes: (Fiche | undefined)[] = new Array(lot.length);
      if (nommees.length) (await t.bulkGet(nommees.map((i) => lignes[i].id))).forEach((f, k) => (stockes[nommees[k]] = f));
      const nouvelles = lignes.filter((_, i) => !stockes[i]);
      for (const c of champs) {
        const code = (l: { valeurs: Valeurs }) => {
          const x = l.valeurs[c.cle];
          return typeof x === 'string' && debutCode(x) ? x : null;
        };
        const aCoder = nouvelles.filter(code);
        if (aCoder.length === 0) continue;
        for (const debut of new Set(aCoder.map((l) => debutCode(code(l)!)!))) {
          if (c.lus.has(debut)) continue;
          // Noted as the cursor steps, each step its own short task.
          await t.where(c.cle).startsWith(debut).eachKey((k) => c.libres.noter(String(k)));
          c.lus.add(debut);
        }
        const prendre = (l: (typeof lignes)[number], x: string) => (l.valeurs = { ...l.valeurs, [c.cle]: c.libres.prendre(x) });
        for (const l of aCoder) prendre(l, code(l)!);
        for (;;) {
          const parCode = new Map(aCoder.map((l) => [code(l)!, l]));
          const deja = await t.where(c.cle).anyOf([...parCode.keys()]).keys();
          if (deja.length === 0) break;
          for (const k of deja) prendre(parCode.get(String(k))!, String(k));
        }
      }
      const fiches = lignes.map((l, i) => {
        const stocke = stockes[i];
        return stocke && stocke.op_uuid === l.op ? stocke : nouvelleVersion(l.valeurs, stocke, l.id, l.op, formation, now);
      });
      await stockerVersions(
        table,
        fiches.flatMap((fiche, i) => (fiche === stockes[i] ? [] : [{ fiche, creation: !stockes[i] }])),
        utilisateur,
        formation,
      );
      return fiches;
    });
  }

  return (lot) => {
    const ecrit = file.then(() => {
      if (panne !== undefined) throw panne;
      return ecrireLot(lot).catch((e: unknown) => {
        panne = e;
        throw e;
      });
    });
    file = ecrit.catch(() => undefined);
    return ecrit;
  };
}

/** A new record whose automatic code another record already holds takes the next free number. */
async function codesLibres(table: string, valeurs: Valeurs): Promise<Valeurs> {
  const module = catalogue.find((m) => m.table === table);
  let v = valeurs;
  for (const c of module?.champs ?? []) {
    const code = v[c.cle];
    if (!c.unique || typeof code !== 'string') continue;
    const debut = debutCode(code);
    if (!debut || !(await db.module(table).where(c.cle).equals(code).count())) continue;
    const pris = new Set((await db.module(table).where(c.cle).startsWith(debut).keys()).map(String));
    v = { ...v, [c.cle]: codeLibre(code, pris) };
  }
  return v;
}

/**
 * Deletes the given ids and remembers each deletion (with the version deleted) for other devices;
 * `supprimeLe`: when the deletion was made elsewhere, else now. Returns the number of ids given.
 */
export async function supprimerFiches(table: string, ids: readonly string[], utilisateur: string, supprimeLe?: string): Promise<number> {
  if (ids.length === 0) return 0;
  const now = supprimeLe || new Date().toISOString();
  const t = db.module(table);
  await db.transaction('rw', [t, db.journal, db.meta], async () => {
    const stockees = await t.bulkGet([...ids]);
    await t.bulkDelete([...ids]);
    const avant = await lireTombstones();
    const dejaSupprimees = new Map(avant.filter((x) => x.table === table).map((x) => [x.id, x.version_enregistrement]));
    const nouveaux = ids.map((id, i): Tombstone => {
      const version = Number(stockees[i]?.version_enregistrement) || dejaSupprimees.get(id);
      return { table, id, deleted_at: now, deleted_by: utilisateur, ...(version ? { version_enregistrement: version } : {}) };
    });
    await ecrireTombstones(fusionnerListes(avant, nouveaux));
    await journaliser(utilisateur, 'SUPPRESSION_GROUPEE', table, `nb=${ids.length}`);
  });
  return ids.length;
}

export async function fusionnerTombstones(entrants: readonly Tombstone[]): Promise<Tombstone[]> {
  return db.transaction('rw', db.meta, async () => {
    const liste = fusionnerListes(await lireTombstones(), entrants);
    await ecrireTombstones(liste);
    return liste;
  });
}

/** The later of a write and a deletion wins: whether `f` was written after a deletion made at `supprimeLe`. */
export const ecriteApres = (f: Valeurs, supprimeLe: string): boolean => String(f.modifie_le ?? '') > supprimeLe;

/**
 * Deletes the records named by incoming tombstones; unknown tables are kept in the list but delete
 * nothing. A record written here after the deletion stays, and so does its absence from the list.
 */
export async function appliquerTombstones(entrants: readonly Tombstone[], utilisateur: string): Promise<number> {
  if (entrants.length === 0) return 0;
  return db.transaction('rw', tablesTous(), async () => {
    let n = 0;
    const gardes = new Set<Tombstone>();
    for (const t of entrants) {
      if (!tablesModules.includes(t.table) || !t.id) continue;
      const table = db.module(t.table);
      const stocke = await table.get(t.id);
      if (stocke && ecriteApres(stocke, String(t.deleted_at ?? ''))) gardes.add(t);
      else if (stocke) {
        await table.delete(t.id);
        n++;
      }
    }
    await fusionnerTombstones(entrants.filter((t) => !gardes.has(t)));
    if (n > 0) await journaliser(utilisateur, 'SYNC_TOMBSTONES', 'sync_locale', `nb=${n}`);
    return n;
  });
}

/** Creates the samples that do not exist yet, with their computed fields. */
export async function genererExemples(utilisateur: string): Promise<number> {
  const now = new Date().toISOString();
  return db.transaction('rw', tablesTous(), async () => {
    let n = 0;
    for (const m of catalogue) {
      const table = db.module(m.table);
      for (const [i, exemple] of m.exemples.entries()) {
        const id = `ex-${m.id}-${i + 1}`;
        if (await table.get(id)) continue;
        await table.put({
          ...calculerChamps(m, exemple),
          id,
          op_uuid: `op-${id}`,
          version_enregistrement: 1,
          cree_le: now,
          modifie_le: now,
          est_exemple: true,
          est_formation: false,
        });
        n++;
      }
    }
    await journaliser(utilisateur, 'GENERATION_EXEMPLES', 'tous_modules', `nb=${n}`);
    return n;
  });
}

/** Removes the samples only; a local clean-up, so no tombstone is written. */
export async function effacerExemples(utilisateur: string): Promise<number> {
  return db.transaction('rw', tablesTous(), async () => {
    let n = 0;
    for (const m of catalogue) {
      const table = db.module(m.table);
      const ids = (await table.filter((f) => f.est_exemple === true).primaryKeys()) as string[];
      await table.bulkDelete(ids);
      n += ids.length;
    }
    await journaliser(utilisateur, 'EFFACEMENT_EXEMPLES', 'tous_modules', `nb=${n}`);
    return n;
  });
}

export interface ResultatRestauration {
  tablesRestaurees: number;
  lignesRestaurees: number;
  structure?: Record<string, unknown>;
}

/** Whether every element of every register list in the payload can be stored: an object with a non-empty text `id`. */
export function sauvegardeValide(payload: Record<string, unknown>): boolean {
  return catalogue.every((m) => {
    const liste = payload[m.table];
    return !Array.isArray(liste) || liste.every((f) => estObjet(f) && typeof f.id === 'string' && f.id !== '');
  });
}

const FICHES_PAR_ECRITURE = 250;

/** Writes inside the caller's transaction in slices: one write of a year of records holds the page. */
const ecrireParTranches = (table: string, fiches: readonly Fiche[]) => parTranches(fiches, (t) => db.module(table).bulkPut(t), FICHES_PAR_ECRITURE);

/**
 * Replaces every register table present in the payload, and the profile when given. All or nothing:
 * a restore that failed half-way would leave registers emptied without their backup, so every
 * record is checked before the first table is emptied.
 */
export async function restaurerSauvegarde(
  payload: Record<string, unknown>,
  utilisateur: string,
  /** Called after each slice written, with the records written and the records to write. */
  progression?: (faites: number, total: number) => void,
): Promise<ResultatRestauration> {
  if (!sauvegardeValide(payload)) throw new Error('Sauvegarde invalide : chaque fiche doit avoir un identifiant.');
  const total = catalogue.reduce((n, m) => n + (Array.isArray(payload[m.table]) ? (payload[m.table] as unknown[]).length : 0), 0);
  return db.transaction('rw', [...tablesModules.map((t) => db.module(t)), db.parametres, db.journal, db.meta], async () => {
    let tables = 0;
    let lignes = 0;
    for (const m of catalogue) {
      const liste = payload[m.table];
      if (!Array.isArray(liste)) continue;
      await db.module(m.table).clear();
      const avant = lignes;
      await parTranches(
        liste as Fiche[],
        async (t, debut) => {
          await db.module(m.table).bulkPut(t);
          progression?.(avant + debut + t.length, total);
        },
        FICHES_PAR_ECRITURE,
      );
      await noterFichesFormation(liste as Fiche[]);
      tables++;
      lignes += liste.length;
    }
    const structure = estObjet(payload.structure) ? payload.structure : undefined;
    if (structure) await db.parametres.put({ cle: 'structure', valeur: structure });
    await journaliser(utilisateur, 'RESTAURATION_SAUVEGARDE', 'base_locale', `tables=${tables};lignes=${lignes}`);
    return { tablesRestaurees: tables, lignesRestaurees: lignes, ...(structure ? { structure } : {}) };
  });
}

/**
 * Writes records received from another device as they are (version, `op_uuid`, dates kept), with no
 * journal entry. Their tombstones go: a record carried back must not be deleted again by the next
 * exchange that sends the old tombstone along.
 */
export async function ecrireFichesRecues(table: string, fiches: readonly Fiche[]): Promise<void> {
  if (fiches.length === 0) return;
  const t = db.module(table);
  await db.transaction('rw', [t, db.meta], async () => {
    await ecrireParTranches(table, fiches);
    await noterFichesFormation(fiches);
    const ids = new Set(fiches.map((f) => f.id));
    const liste = await lireTombstones();
    const reste = liste.filter((x) => !(x.table === table && ids.has(x.id)));
    if (reste.length !== liste.length) await ecrireTombstones(reste);
  });
}
