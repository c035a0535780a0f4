// The list's own state: search, status filter, sort, selection and the scroll offset to come back to.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { calculerIndicateurs, type DefinitionModule, type Valeurs } from '../engine/catalogue';
import {
  basculerTri,
  ecrireEtatListe,
  fichesIndicateurs,
  filtrerFiches,
  lireEtatListe,
  TOUS,
  trierFiches,
  type Sens,
} from '../engine/liste';
import { formaterMontant } from '../engine/valeurs';

export function useListeModule(module: DefinitionModule, fiches: readonly Valeurs[], devise: string) {
  const [initial] = useState(() => lireEtatListe(module));
  const [recherche, setRecherche] = useState(initial.recherche);
  const [filtreStatut, setFiltreStatut] = useState(initial.filtreStatut);
  const [triColonne, setTriColonne] = useState<string | null>(initial.triColonne);
  const [triSens, setTriSens] = useState<Sens>(initial.triSens);
  const [selection, setSelection] = useState<string[]>([]);
  const scrollAttendu = useRef<number | null>(null);

  useEffect(() => {
    ecrireEtatListe(module.id, { recherche, filtreStatut, triColonne, triSens });
  }, [module.id, recherche, filtreStatut, triColonne, triSens]);

  const triees = useMemo(() => trierFiches(module, fiches, triColonne, triSens), [module, fiches, triColonne, triSens]);
  const affichees = useMemo(
    () => filtrerFiches(module, triees, recherche, filtreStatut),
    [module, triees, recherche, filtreStatut],
  );
  const indicateurs = useMemo(() => {
    const valeurs = calculerIndicateurs(module, fichesIndicateurs(affichees));
    return module.indicateurs.map((ind, i) => (ind.estMontant ? formaterMontant(valeurs[i], devise) : String(valeurs[i])));
  }, [module, affichees, devise]);

  return {
    recherche,
    filtreStatut,
    triColonne,
    triSens,
    selection,
    affichees,
    indicateurs,
    setRecherche,
    setFiltreStatut,
    setSelection,
    trierPar(cle: string) {
      const t = basculerTri(triColonne, triSens, cle);
      setTriColonne(t.triColonne);
      setTriSens(t.triSens);
    },
    effacerFiltres() {
      setRecherche('');
      setFiltreStatut(TOUS);
    },
    /** Back to the module's remembered state, with no selection (a module opened afresh). */
    reinitialiser() {
      const e = lireEtatListe(module);
      setSelection([]);
      setRecherche(e.recherche);
      setFiltreStatut(e.filtreStatut);
      setTriColonne(e.triColonne);
      setTriSens(e.triSens);
      scrollAttendu.current = e.scrollY;
    },
    /** Remembers where the list stands before another view covers it. */
    memoriserPosition() {
      ecrireEtatListe(module.id, { recherche, filtreStatut, triColonne, triSens, scrollY: window.scrollY });
    },
    /** The remembered offset is restored once the rows exist again. */
    attendreRetour() {
      scrollAttendu.current = lireEtatListe(module).scrollY;
    },
    scrollAttendu,
  };
}

export type ListeModule = ReturnType<typeof useListeModule>;

/** Back on the list, the page returns to where the user left it once the rows exist again. */
export function useRetourPosition(liste: ListeModule, visible: boolean) {
  useLayoutEffect(() => {
    if (visible && liste.scrollAttendu.current !== null) {
      window.scrollTo(0, liste.scrollAttendu.current);
      liste.scrollAttendu.current = null;
    }
  });
}
