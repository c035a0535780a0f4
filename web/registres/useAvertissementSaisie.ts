// The warning a register's checks give while its form is filled (a tab past its ceiling, say).
import { useEffect, useState } from 'react';
import type { Valeurs } from '../engine/modele';
import type { CheminEcriture } from '../engine/ecriture';
import type { ControlesModule } from './controles';

export function useAvertissementSaisie(
  controles: ControlesModule | undefined,
  chemin: CheminEcriture,
  formulaireOuvert: boolean,
  valeurs: Valeurs,
): string | undefined {
  const regle = controles?.avertissementSaisie;
  const [tables, setTables] = useState<Record<string, readonly Valeurs[]> | null>(null);
  useEffect(() => {
    setTables(null);
    if (!formulaireOuvert || !regle) return;
    let actuel = true;
    Promise.all(regle.tables.map(async (t) => [t, await chemin.lire(t)] as const)).then(
      (lues) => actuel && setTables(Object.fromEntries(lues)),
      // Unreadable tables: no warning, the save still runs its own check afterwards.
      () => undefined,
    );
    return () => {
      actuel = false;
    };
  }, [formulaireOuvert, regle, chemin]);
  return regle && tables ? regle.texte(valeurs, tables) : undefined;
}
