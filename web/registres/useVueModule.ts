// Which of its three views the register screen shows, and the record the sheet shows.
import { useState } from 'react';
import type { Valeurs } from '../engine/modele';
import type { ListeModule } from './useListeModule';

export type SousVue = 'liste' | 'formulaire' | 'fiche';

export function useVueModule(liste: ListeModule) {
  const [vue, setVue] = useState<SousVue>('liste');
  const [ficheCourante, setFicheCourante] = useState<Valeurs | null>(null);
  return {
    vue,
    ficheCourante,
    setFicheCourante,
    /** Leaves the list (remembering where it stood) or another view for `v`. */
    afficher(v: Exclude<SousVue, 'liste'>) {
      if (vue === 'liste') liste.memoriserPosition();
      setVue(v);
    },
    retourListe() {
      setVue('liste');
      liste.attendreRetour();
    },
    reinitialiser() {
      setVue('liste');
      setFicheCourante(null);
    },
  };
}

export type VueModule = ReturnType<typeof useVueModule>;
