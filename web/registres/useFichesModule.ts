// The records of a register and of the registers its reference fields point to.
import { useCallback, useRef, useState } from 'react';
import { texteErreur } from '../texte';
import type { DefinitionModule, Valeurs } from '../engine/catalogue';
import type { CheminEcriture } from '../engine/ecriture';
import { ordreChargement, textesRecherche } from '../engine/liste';

export function useFichesModule(module: DefinitionModule, chemin: CheminEcriture, signaler: (message: string) => void) {
  const [fiches, setFiches] = useState<Valeurs[]>([]);
  const [references, setReferences] = useState<Record<string, Valeurs[]>>({});
  const [chargement, setChargement] = useState(true);
  const [nonSynchronisees, setNonSynchronisees] = useState<ReadonlySet<string>>(() => new Set());
  const lecture = useRef(0);

  /** Reads again; a later read wins, and an overtaken one returns null. */
  const charger = useCallback(async (): Promise<Record<string, Valeurs[]> | null> => {
    const n = ++lecture.current;
    setChargement(true);
    let lues: Valeurs[] = [];
    try {
      lues = ordreChargement(await chemin.lire(module.table));
    } catch (e) {
      // An empty list would read as "nothing recorded": say the read failed instead.
      if (n === lecture.current) signaler(`Lecture des données locales impossible : ${texteErreur(e)}`);
    }
    const refs: Record<string, Valeurs[]> = {};
    for (const c of module.champs) {
      if (c.type !== 'reference' || !c.reference || refs[c.reference]) continue;
      try {
        refs[c.reference] = await chemin.lire(c.reference);
      } catch {
        refs[c.reference] = [];
      }
    }
    if (n !== lecture.current) return null;
    // Built with the read, so that the first keystroke finds every search text ready.
    textesRecherche(lues);
    setFiches(lues);
    setNonSynchronisees(new Set(chemin.nonSynchronisees?.(module.table) ?? []));
    setReferences(refs);
    setChargement(false);
    return refs;
  }, [chemin, module]);

  return { fiches, references, chargement, nonSynchronisees, charger };
}
