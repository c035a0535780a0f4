// The offline queue of a phone: what is stored, what goes on the wire, and how queued changes lie
// over the tables last received from the principal. Pure: storage and sending are the client's.
import { tablesModules } from '../engine/catalogue';
import type { Valeurs } from '../engine/modele';
import { chaine, objet } from '../json';
import { fusionnerChamps, type FusionChamps } from '../replication/fusionChamps';
import { contientOp } from '../replication/lignee';

export type TypeMutation = 'upsert' | 'delete';

/** One queued change: the members the server reads, plus the account that made it. */
export interface OperationFile {
  op_uuid: string;
  type: TypeMutation;
  table: string;
  record?: Valeurs;
  id?: string;
  base_version?: number;
  cree_le: string;
  /** Stored only, never sent: the identifier of the account that made the change; only it replays it. */
  auteur: string;
  /** Stored only: why the principal refused it for good (a role changed meanwhile); it waits to be dropped. */
  refus?: string;
  /** Stored only: the principal's version the edit started from, to merge field by field on a conflict. */
  base?: Valeurs;
}

export type Tables = Record<string, Valeurs[]>;


function lireOperation(brut: unknown): OperationFile | null {
  const o = objet(brut);
  if (!o || !chaine(o.op_uuid) || !chaine(o.table) || (o.type !== 'upsert' && o.type !== 'delete')) return null;
  const op: OperationFile = { op_uuid: chaine(o.op_uuid), type: o.type, table: chaine(o.table), cree_le: chaine(o.cree_le), auteur: chaine(o.auteur) };
  const record = objet(o.record);
  if (record) op.record = record;
  if (typeof o.id === 'string') op.id = o.id;
  if (Number.isInteger(o.base_version) && (o.base_version as number) >= 0) op.base_version = o.base_version as number;
  if (chaine(o.refus)) op.refus = chaine(o.refus);
  const base = objet(o.base);
  if (base) op.base = base;
  return op;
}

/** The stored queue; anything that is not an array reads as empty, unreadable entries are skipped. */
export function lireOperations(brut: unknown): OperationFile[] {
  if (!Array.isArray(brut)) return [];
  return brut.map(lireOperation).filter((o): o is OperationFile => o !== null);
}

/** The record an operation is about. */
export function idFiche(op: Pick<OperationFile, 'type' | 'record' | 'id'>): string {
  return op.type === 'upsert' ? chaine(op.record?.id) : chaine(op.id);
}

export function memeFiche(a: OperationFile, b: OperationFile): boolean {
  return a.table === b.table && idFiche(a) === idFiche(b);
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
  const editions = upsertsDeLaFiche(file, op);
  const base = editions[0]?.base;
  const local = editions.at(-1)?.record;
  if (!base || !local || !contientOp(distant, chaine(base.op_uuid))) return null;
  return { local, fusion: fusionnerChamps(op.table, base, local, distant) };
}

/** The queue with the account's edits of `op`'s record folded into `par`, at the first one's place. */
export function remplacerEditions(file: readonly OperationFile[], op: OperationFile, par: OperationFile): OperationFile[] {
  const editions = new Set(upsertsDeLaFiche(file, op).map((o) => o.op_uuid));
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

/** The tables with the queued operations replayed over them, in order; the input is not changed. */
export function superposerFile(tables: Tables, file: readonly OperationFile[]): Tables {
  const resultat: Tables = {};
  for (const [t, liste] of Object.entries(tables)) resultat[t] = [...liste];
  for (const op of file) {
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
  for (const op of file) if (op.type === 'upsert') ajouter(op.table, idFiche(op));
  if (Array.isArray(attentePrincipal))
    for (const brut of attentePrincipal) {
      const c = objet(brut);
      if (c) ajouter(chaine(c.table), chaine(c.id));
    }
  return Object.fromEntries([...ids].map(([t, s]) => [t, [...s]]));
}

