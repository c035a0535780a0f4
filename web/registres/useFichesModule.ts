// The records of a register, with the figures it derives from other registers, and the records of
// the registers its reference fields point to.
import { useCallback, useRef, useState } from 'react';
import { texteErreur } from '../texte';
import type { DefinitionModule, Valeurs } from '../engine/modele';
import type { CheminEcriture } from '../engine/ecriture';
import { ordreChargement, textesRecherche } from '../engine/liste';
import { appliquerDerives, tablesSources } from '../engine/derives';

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
    // The register and the registers its references name are read together.
    const principale = chemin.lire(module.table).then(ordreChargement, (e) => {
      // An empty list would read as "nothing recorded": say the read failed instead.
      if (n === lecture.current) signaler(`Lecture des données locales impossible : ${texteErreur(e)}`);
      return [] as Valeurs[];
    });
    const tablesReferences = [...new Set(module.champs.flatMap((c) => ((c.type === 'reference' || c.type === 'lignes') && c.reference ? [c.reference] : [])))];
    // The tables derived figures follow are read with them, so every view shows the same figures.
    const sources = tablesSources(module).filter((t) => !tablesReferences.includes(t));
    const autres = [...tablesReferences, ...sources];
    const [stockees, ...listes] = await Promise.all([principale, ...autres.map((t) => chemin.lire(t).catch(() => [] as Valeurs[]))]);
    const lus: Record<string, Valeurs[]> = Object.fromEntries(autres.map((t, i) => [t, listes[i]]));
    const refs: Record<string, Valeurs[]> = Object.fromEntries(tablesReferences.map((t) => [t, lus[t]]));
    if (n !== lecture.current) return null;
    const lues = appliquerDerives(module, stockees, lus);
    // Built with the read, so that the first keystroke finds every search text ready.
    textesRecherche(lues).preparer();
    setFiches(lues);
    setNonSynchronisees(new Set(chemin.nonSynchronisees?.(module.table) ?? []));
    setReferences(refs);
    setChargement(false);
    return refs;
  }, [chemin, module]);

  return { fiches, references, chargement, nonSynchronisees, charger };
}
