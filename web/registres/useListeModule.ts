// The list's own state: search, status filter, sort, selection and the scroll offset to come back to.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { DefinitionModule, Valeurs } from '../engine/modele';
import {
  basculerTri,
  ecrireEtatListe,
  FiltreListe,
  lireEtatListe,
  textesRecherche,
  TOUS,
  trierFiches,
  type EtatListe,
} from '../engine/liste';
import { formaterMontant } from '../engine/valeurs';

type EtatRegistre = Omit<EtatListe, 'scrollY'> & { moduleId: string };

function etatRegistre(module: DefinitionModule): EtatRegistre {
  const { scrollY: _, ...e } = lireEtatListe(module);
  return { ...e, moduleId: module.id };
}

/** `nonSynchronisees`: ids shown but left out of the indicators (keep the set stable between reads). */
export function useListeModule(module: DefinitionModule, fiches: readonly Valeurs[], devise: string, nonSynchronisees: ReadonlySet<string>) {
  const [etatCourant, setEtat] = useState(() => etatRegistre(module));
  const [selection, setSelection] = useState<string[]>([]);
  // Another register in the same screen: its own remembered state from this very render, so that
  // the previous register's search or sort is never shown with it nor written under its id.
  let etat = etatCourant;
  if (etat.moduleId !== module.id) {
    etat = etatRegistre(module);
    setEtat(etat);
    setSelection([]);
  }
  const { recherche, filtreStatut, triColonne, triSens } = etat;
  const modifier = (m: Partial<EtatRegistre>) => setEtat((e) => ({ ...e, ...m }));
  const setRecherche = (r: string) => modifier({ recherche: r });
  const setFiltreStatut = (f: string) => modifier({ filtreStatut: f });
  const scrollAttendu = useRef<number | null>(null);

  useEffect(() => {
    const { moduleId, ...reste } = etatCourant;
    ecrireEtatListe(moduleId, reste);
  }, [etatCourant]);

  const triees = useMemo(() => trierFiches(module, fiches, triColonne, triSens), [module, fiches, triColonne, triSens]);
  const filtre = useMemo(() => new FiltreListe(module, triees, textesRecherche(fiches)), [module, triees, fiches]);
  const affichees = useMemo(() => filtre.filtrer(recherche, filtreStatut), [filtre, recherche, filtreStatut]);
  const indicateurs = useMemo(() => {
    const valeurs = filtre.indicateurs(affichees, nonSynchronisees);
    return module.indicateurs.map((ind, i) => (ind.estMontant ? formaterMontant(valeurs[i], devise) : String(valeurs[i])));
  }, [module, filtre, affichees, devise, nonSynchronisees]);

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
      modifier(basculerTri(triColonne, triSens, cle));
    },
    effacerFiltres() {
      modifier({ recherche: '', filtreStatut: TOUS });
    },
    /** Back to the module's remembered state, with no selection (a module opened afresh). */
    reinitialiser() {
      setSelection([]);
      setEtat(etatRegistre(module));
      scrollAttendu.current = lireEtatListe(module).scrollY;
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
