// Head of the register screen: name, record count, the way back to the list and the list's tools.
import { useRef } from 'react';
import type { Orientation } from '../documents/orientation';
import { SelecteurOrientation } from '../documents/SelecteurOrientation';
import type { DefinitionModule } from '../engine/modele';
import type { SousVue } from './useVueModule';

export interface EnTeteModuleProps {
  module: DefinitionModule;
  compte: string;
  vue: SousVue;
  telephone: boolean;
  /** Phones fold the tools under one button. */
  outils: boolean;
  peutEcrire: boolean;
  peutExporter: boolean;
  onOutils: (ouverts: boolean) => void;
  onRetourListe: () => void;
  onImporter: (fichier: File | undefined) => void;
  onExporter: () => void;
  orientationListe: Orientation;
  onOrientationListe: (o: Orientation) => void;
  /** Count of table layout customisations, shown beside "Alignement". */
  personnalisations: number;
  modeAlignement: boolean;
  onAlignement: () => void;
  onApercu: () => void;
  onFicheVierge: () => void;
}

export function EnTeteModule(p: EnTeteModuleProps) {
  const fichierCsv = useRef<HTMLInputElement>(null);
  // Each tool folds the phone's tools drawer before acting.
  const outil = (action: () => void) => () => {
    p.onOutils(false);
    action();
  };
  return (
    <header className="velmor-module-tete">
      <div>
        <h1 className="velmor-module-titre">{p.module.nom}</h1>
        <p className="velmor-module-compte">{p.compte}</p>
      </div>
      {p.vue !== 'liste' && !p.telephone && (
        <button type="button" className="velmor-bouton" onClick={p.onRetourListe}>
          Retour à la liste
        </button>
      )}
      {p.vue === 'liste' && p.telephone && (
        <button type="button" className="velmor-bouton" aria-expanded={p.outils} onClick={() => p.onOutils(!p.outils)}>
          {`Outils ${p.outils ? '▴' : '▾'}`}
        </button>
      )}
      {p.vue === 'liste' && (!p.telephone || p.outils) && (
        <div className="velmor-outils">
          {p.peutEcrire && (
            <>
              <button type="button" className="velmor-bouton" onClick={() => fichierCsv.current?.click()}>
                Importer CSV
              </button>
              <input
                ref={fichierCsv}
                type="file"
                accept=".csv,text/csv"
                hidden
                data-testid="fichier-csv"
                onChange={(e) => {
                  const f = e.target.files?.[0];
                  // Reset so that choosing the same file again fires a change.
                  e.target.value = '';
                  p.onOutils(false);
                  p.onImporter(f);
                }}
              />
            </>
          )}
          <button
            type="button"
            className="velmor-bouton"
            disabled={!p.peutExporter}
            onClick={outil(p.onExporter)}
          >
            CSV
          </button>
          <SelecteurOrientation compact valeur={p.orientationListe} onChoisir={p.onOrientationListe} />
          <button
            type="button"
            className={`velmor-bouton${p.modeAlignement ? ' primaire' : ''}`}
            aria-pressed={p.modeAlignement}
            title="Ajuster l'alignement horizontal, vertical et les marges de chaque cellule du tableau"
            onClick={outil(p.onAlignement)}
          >
            {p.personnalisations > 0 ? `Alignement (${p.personnalisations})` : 'Alignement'}
          </button>
          <button
            type="button"
            className="velmor-bouton"
            disabled={!p.peutExporter}
            onClick={outil(p.onApercu)}
          >
            Aperçu
          </button>
          <button
            type="button"
            className="velmor-bouton"
            onClick={outil(p.onFicheVierge)}
          >
            Fiche vierge
          </button>
        </div>
      )}
    </header>
  );
}
