// The offline queue of a phone: what is stored, what goes on the wire, and how queued changes lie
// over the tables last received from the principal. Pure: storage and sending are the client's.
import { tablesModules } from '../engine/catalogue';
import type { Valeurs } from '../engine/modele';
import { chaine, objet } from '../json';
import { fusionnerChamps, type FusionChamps } from '../replication/fusionChamps';
import { contientOp } from '../replication/lignee';

/** 'lot': several records written together or not at all (a settlement: the bill and the till's entry). */
export type TypeMutation = 'upsert' | 'delete' | 'lot';

/** One record of a batch. */
export interface EcritureLot {
  table: string;
  record: Valeurs;
  base_version?: number;
  /** Stored only: the principal's version it started from. */
  base?: Valeurs;
}

/** One queued change: the members the server reads, plus the account that made it. */
export interface OperationFile {
  op_uuid: string;
  type: TypeMutation;
  table: string;
  record?: Valeurs;
  id?: string;
  base_version?: number;
  /** For a batch: its records. */
  ecritures?: EcritureLot[];
  cree_le: string;
  /** Stored only, never sent: the identifier of the account that made the change; only it replays it. */
  auteur: string;
  /** Stored only: why the principal refused it for good (a role changed meanwhile); it waits to be dropped. */
  refus?: string;
  /** Stored only: the principal's version the edit started from, to merge field by field on a conflict. */
  base?: Valeurs;
}

export type Tables = Record<string, Valeurs[]>;


function lireEcriture(brut: unknown): EcritureLot | null {
  const o = objet(brut);
  const record = objet(o?.record);
  if (!o || !chaine(o.table) || !record) return null;
  const e: EcritureLot = { table: chaine(o.table), record };
  if (Number.isInteger(o.base_version) && (o.base_version as number) >= 0) e.base_version = o.base_version as number;
  const base = objet(o.base);
  if (base) e.base = base;
  return e;
}

function lireOperation(brut: unknown): OperationFile | null {
  const o = objet(brut);
  if (!o || !chaine(o.op_uuid) || !chaine(o.table) || (o.type !== 'upsert' && o.type !== 'delete' && o.type !== 'lot')) return null;
  const op: OperationFile = { op_uuid: chaine(o.op_uuid), type: o.type, table: chaine(o.table), cree_le: chaine(o.cree_le), auteur: chaine(o.auteur) };
  const record = objet(o.record);
  if (record) op.record = record;
  if (typeof o.id === 'string') op.id = o.id;
  if (Number.isInteger(o.base_version) && (o.base_version as number) >= 0) op.base_version = o.base_version as number;
  if (chaine(o.refus)) op.refus = chaine(o.refus);
  const base = objet(o.base);
  if (base) op.base = base;
  if (o.type === 'lot') {
    const ecritures = Array.isArray(o.ecritures) ? o.ecritures.map(lireEcriture) : [];
    if (ecritures.length === 0 || ecritures.some((e) => e === null)) return null;
    op.ecritures = ecritures as EcritureLot[];
  }
  return op;
}

/** The stored queue; anything that is not an array reads as empty, unreadable entries are skipped. */
export function lireOperations(brut: unknown): OperationFile[] {
  if (!Array.isArray(brut)) return [];
  return brut.map(lireOperation).filter((o): o is OperationFile => o !== null);
}

/** The record an operation is about (a batch: its first). */
export function idFiche(op: Pick<OperationFile, 'type' | 'record' | 'id' | 'ecritures'>): string {
  if (op.type === 'lot') return chaine(op.ecritures?.[0]?.record.id);
  return op.type === 'upsert' ? chaine(op.record?.id) : chaine(op.id);
}

/** Every record an operation writes, as "table\u0000id". */
function fichesOperation(op: OperationFile): string[] {
  if (op.type === 'lot') return (op.ecritures ?? []).map((e) => `${e.table}\u0000${chaine(e.record.id)}`);
  return [`${op.table}\u0000${idFiche(op)}`];
}

/** Whether two operations write a record in common. */
export function memeFiche(a: OperationFile, b: OperationFile): boolean {
  const fa = fichesOperation(a);
  return fichesOperation(b).some((f) => fa.includes(f));
}

/** Queued upserts of one account on the record of `op`, oldest first. */
export function upsertsDeLaFiche(file: readonly OperationFile[], op: OperationFile): OperationFile[] {
  return file.filter((o) => o.type === 'upsert' && o.auteur === op.auteur && memeFiche(o, op));
}

/**
 * Appends `op`, replacing any operation with the same `op_uuid`. A later edit of a record whose
 * earlier edit is still queued keeps that first base version: the device never saw a newer one, so
 * a change made meanwhile on the principal must still raise a conflict.
 */
export function ajouterOperation(file: readonly OperationFile[], op: OperationFile): OperationFile[] {
  const autres = file.filter((o) => o.op_uuid !== op.op_uuid);
  const premiere = op.type === 'upsert' ? upsertsDeLaFiche(autres, op)[0] : undefined;
  const ajoutee: OperationFile = { ...op };
  if (premiere) {
    if (premiere.base_version === undefined) delete ajoutee.base_version;
    else ajoutee.base_version = premiere.base_version;
    if (premiere.base) ajoutee.base = premiere.base;
    else delete ajoutee.base;
  }
  return [...autres, ajoutee];
}

/**
 * The account's queued edits of `op`'s record merged field by field with the principal's version,
 * when the version they started from is known and the principal's was written over it.
 */
export function fusionAvecPrincipal(file: readonly OperationFile[], op: OperationFile, distant: Valeurs): { local: Valeurs; fusion: FusionChamps } | null {
  if (op.type === 'lot') {
    const e = partieLot(op, distant);
    if (!e?.base || !contientOp(distant, chaine(e.base.op_uuid))) return null;
    return { local: e.record, fusion: fusionnerChamps(e.table, e.base, e.record, distant, true) };
  }
  const editions = upsertsDeLaFiche(file, op);
  const base = editions[0]?.base;
  const local = editions.at(-1)?.record;
  if (!base || !local || !contientOp(distant, chaine(base.op_uuid))) return null;
  return { local, fusion: fusionnerChamps(op.table, base, local, distant) };
}

/** The record of a batch that `distant` is a version of. */
export function partieLot(op: OperationFile, distant: Valeurs, table?: string): EcritureLot | undefined {
  return op.ecritures?.find((e) => e.record.id === distant.id && (table === undefined || table === '' || e.table === table));
}

/**
 * A batch again, `e`'s record replaced by `valeurs` over the principal's `distant` version; every
 * record gets an op id derived from the new batch's, as the principal names them.
 */
export function lotRefait(op: OperationFile, e: EcritureLot, valeurs: Valeurs, distant: Valeurs, op_uuid: string, cree_le: string): OperationFile {
  const ecritures = (op.ecritures ?? []).map((x, i): EcritureLot => {
    const record = { ...(x === e ? valeurs : x.record), op_uuid: `${op_uuid}.${i}` };
    if (x !== e) return { ...x, record };
    const v = distant.version_enregistrement;
    return { table: x.table, record, base: distant, ...(Number.isInteger(v) ? { base_version: v as number } : {}) };
  });
  return { ...op, op_uuid, cree_le, ecritures };
}

/** The queue with the account's edits of `op`'s record folded into `par`, at the first one's place. */
export function remplacerEditions(file: readonly OperationFile[], op: OperationFile, par: OperationFile): OperationFile[] {
  const editions = new Set((op.type === 'lot' ? [op] : upsertsDeLaFiche(file, op)).map((o) => o.op_uuid));
  const i = file.findIndex((o) => editions.has(o.op_uuid));
  const reste = file.filter((o) => !editions.has(o.op_uuid));
  return i < 0 ? [...reste, par] : [...reste.slice(0, i), par, ...reste.slice(i)];
}

/** The request body: exactly the members the server reads, plus `cree_le`; the author stays home. */
export function corpsMutation(op: OperationFile, force: boolean): Record<string, unknown> {
  const corps: Record<string, unknown> = { op_uuid: op.op_uuid, type: op.type, table: op.table };
  if (op.record) corps.record = op.record;
  if (op.id !== undefined) corps.id = op.id;
  if (op.base_version !== undefined) corps.base_version = op.base_version;
  if (op.ecritures)
    corps.ecritures = op.ecritures.map((e) => (e.base_version === undefined ? { table: e.table, record: e.record } : { table: e.table, record: e.record, base_version: e.base_version }));
  corps.cree_le = op.cree_le;
  corps.force = force;
  return corps;
}

/** Every register table, from the server's map (missing or malformed arrays read as empty). */
export function copierTables(brut: unknown): Tables {
  const source = objet(brut) ?? {};
  const tables: Tables = {};
  for (const t of tablesModules) {
    const liste = source[t];
    tables[t] = Array.isArray(liste) ? (liste.filter((f) => objet(f) !== null) as Valeurs[]) : [];
  }
  return tables;
}

/**
 * The tables with what changed since the phone's copy laid over them: each changed record replaces
 * the one of its id (or is added), each deleted id goes. The input is not changed.
 */
export function appliquerChangements(tables: Tables, fiches: unknown, supprimees: unknown): Tables {
  const changees = objet(fiches) ?? {};
  const parTable = new Map<string, Set<string>>();
  for (const s of Array.isArray(supprimees) ? supprimees : []) {
    const o = objet(s);
    if (!o || typeof o.table !== 'string' || typeof o.id !== 'string') continue;
    parTable.set(o.table, (parTable.get(o.table) ?? new Set()).add(o.id));
  }
  const resultat: Tables = {};
  for (const t of tablesModules) {
    const nouvelles = Array.isArray(changees[t]) ? (changees[t] as unknown[]).filter((f): f is Valeurs => objet(f) !== null) : [];
    const parties = parTable.get(t);
    const avant = tables[t] ?? [];
    if (nouvelles.length === 0 && !parties) {
      resultat[t] = avant;
      continue;
    }
    const parId = new Map(nouvelles.map((f) => [f.id, f]));
    const liste = avant.filter((f) => !parties?.has(f.id as string)).map((f) => {
      const n = parId.get(f.id);
      if (n === undefined) return f;
      parId.delete(f.id);
      return n;
    });
    resultat[t] = [...liste, ...parId.values()];
  }
  return resultat;
}

/** A batch as the upserts it holds; any other operation as itself. */
function etapes(op: OperationFile): OperationFile[] {
  if (op.type !== 'lot') return [op];
  return (op.ecritures ?? []).map((e) => ({ ...op, type: 'upsert' as const, table: e.table, record: e.record, ecritures: undefined }));
}

/** The tables with the queued operations replayed over them, in order; the input is not changed. */
export function superposerFile(tables: Tables, file: readonly OperationFile[]): Tables {
  const resultat: Tables = {};
  for (const [t, liste] of Object.entries(tables)) resultat[t] = [...liste];
  for (const op of file.flatMap(etapes)) {
    const liste = resultat[op.table];
    const id = idFiche(op);
    if (!liste || !id) continue;
    if (op.type === 'delete') {
      resultat[op.table] = liste.filter((f) => f.id !== id);
    } else if (op.record) {
      const i = liste.findIndex((f) => f.id === id);
      if (i >= 0) liste[i] = op.record;
      else liste.unshift(op.record);
    }
  }
  return resultat;
}

/** Per table, the ids of records whose shown version the principal has not taken (yet). */
export type NonSynchronisees = Record<string, string[]>;

/**
 * The records a phone must not count as settled: those its queue still changes (not sent, held
 * in a conflict or postponed) and those the principal names as waiting for the owner's choice.
 */
export function fichesNonSynchronisees(file: readonly OperationFile[], attentePrincipal: unknown): NonSynchronisees {
  const ids = new Map<string, Set<string>>();
  const ajouter = (table: string, id: string) => {
    if (!tablesModules.includes(table) || !id) return;
    if (!ids.has(table)) ids.set(table, new Set());
    ids.get(table)!.add(id);
  };
  for (const op of file.flatMap(etapes)) if (op.type === 'upsert') ajouter(op.table, idFiche(op));
  if (Array.isArray(attentePrincipal))
    for (const brut of attentePrincipal) {
      const c = objet(brut);
      if (c) ajouter(chaine(c.table), chaine(c.id));
    }
  return Object.fromEntries([...ids].map(([t, s]) => [t, [...s]]));
}

