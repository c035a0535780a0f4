// Figures a register derives from other registers' records (a regular's tab from the bills): the
// screens show them, while the stored record keeps what was typed, so that no write on another
// record ever changes them and two devices never write the same figure.
import { texteOuVide } from '../texte';
import { calculerChamps, type DefinitionModule, type Valeurs } from './modele';

export type Sources = Readonly<Record<string, readonly Valeurs[] | undefined>>;

// Each derived record remembers the stored one it was made from, for the writes made from it.
const stockees = new WeakMap<Valeurs, Valeurs>();

/** The tables a register's derived figures read. */
export function tablesSources(module: DefinitionModule): readonly string[] {
  return module.derives?.sources ?? [];
}

/** The records as shown: derived figures in place, computed fields computed from them. */
export function appliquerDerives(module: DefinitionModule, fiches: readonly Valeurs[], sources: Sources): Valeurs[] {
  const d = module.derives;
  if (!d) return [...fiches];
  const lues = Object.fromEntries(d.sources.map((t) => [t, sources[t] ?? []]));
  return d.calculer(fiches, lues).map((v, i) => {
    const f = calculerChamps(module, v);
    stockees.set(f, fiches[i]);
    return f;
  });
}

/** The stored record a shown one was derived from (itself when it was not derived). */
export function ficheStockee(fiche: Valeurs): Valeurs {
  return stockees.get(fiche) ?? fiche;
}

/** Whether a field shows a derived figure. */
export function estDerive(module: DefinitionModule, cle: string): boolean {
  return module.derives?.champs.includes(cle) ?? false;
}

/** Whether a derived figure may still be typed, as a count. */
export function estReleve(module: DefinitionModule, cle: string): boolean {
  return module.derives?.releve?.champ === cle;
}

/** When a record's typed base was counted: its stamp, else when it was last written. */
export function instantReleve(fiche: Valeurs, le: string): string {
  return texteOuVide(fiche[le]) || texteOuVide(fiche.modifie_le) || texteOuVide(fiche.cree_le);
}

const memeTexte = (a: unknown, b: unknown) => texteOuVide(a).trim() === texteOuVide(b).trim();

/**
 * What an edit writes: the values shown, except the derived figures, which go back to the stored
 * ones, so an edit never turns a derived figure into a typed one. A figure that may be counted and
 * differs from the one `affichee` showed is a count: it is written as typed and stamped at
 * `instant`; otherwise the count's stamp is kept, so the figure goes on following from it.
 */
export function valeursAEcrire(module: DefinitionModule, valeurs: Valeurs, stockee: Valeurs, affichee?: Valeurs, instant = new Date()): Valeurs {
  const d = module.derives;
  if (!d) return valeurs;
  const v = { ...valeurs };
  const r = d.releve;
  const compte = r !== undefined && affichee !== undefined && !memeTexte(valeurs[r.champ], affichee[r.champ]);
  for (const cle of d.champs) if (!(compte && cle === r?.champ)) v[cle] = stockee[cle] ?? '';
  if (r && compte) return calculerChamps(module, releveFait(module, v, affichee![r.champ], instant));
  if (r) v[r.le] = instantReleve(stockee, r.le);
  return calculerChamps(module, v);
}

/**
 * A count: the values with the counted figure they hold, stamped at `instant` beside the figure
 * `attendu` expected then (empty when nobody knows it).
 */
export function releveFait(module: DefinitionModule, valeurs: Valeurs, attendu: unknown, instant: Date): Valeurs {
  const r = module.derives?.releve;
  return r ? { ...valeurs, [r.le]: instant.toISOString(), [r.attendu]: attendu } : valeurs;
}

/**
 * A row imported over a stored record: a countable figure it changes is a count made at `instant`
 * (what was expected unknown, the file's figure being possibly older than the sales since).
 */
export function releveImporte(module: DefinitionModule, valeurs: Valeurs, stockee: Valeurs, instant = new Date()): Valeurs {
  const r = module.derives?.releve;
  if (!r) return valeurs;
  if (!memeTexte(valeurs[r.champ], stockee[r.champ])) return releveFait(module, valeurs, '', instant);
  return { ...valeurs, [r.le]: instantReleve(stockee, r.le) };
}

/** A new record's typed figures are its first count. */
export function valeursACreer(module: DefinitionModule, valeurs: Valeurs, instant = new Date()): Valeurs {
  return releveFait(module, valeurs, '', instant);
}
