// Figures a register derives from other registers' records (a regular's tab from the bills): the
// screens show them, while the stored record keeps what was typed, so that no write on another
// record ever changes them and two devices never write the same figure.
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

/**
 * What an edit writes: the values shown, except the derived figures, which go back to the stored
 * ones, so an edit never turns a derived figure into a typed one.
 */
export function valeursAEcrire(module: DefinitionModule, valeurs: Valeurs, stockee: Valeurs): Valeurs {
  const d = module.derives;
  if (!d) return valeurs;
  const v = { ...valeurs };
  for (const cle of d.champs) v[cle] = stockee[cle] ?? '';
  return calculerChamps(module, v);
}
