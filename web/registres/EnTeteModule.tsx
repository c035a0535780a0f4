// Head of the register screen: name, record count, the way back to the list and the list's tools.
import { useRef, useState } from 'react';
import type { Orientation } from '../documents/orientation';
import { SelecteurOrientation } from '../documents/SelecteurOrientation';
import type { CodesExistants } from '../engine/csv';
import type { DefinitionModule } from '../engine/modele';
import { ActionsDialogue } from '../ui/ActionsDialogue';
import { Dialogue } from '../ui/Dialogue';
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
  onImporter: (fichier: File | undefined, codesExistants: CodesExistants) => void;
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

/** The import screen: what becomes of a row whose code a record already holds, then the file. */
function DialogueImport(p: {
  codesExistants: CodesExistants;
  onChoix: (c: CodesExistants) => void;
  onFichier: () => void;
  onFermer: () => void;
}) {
  const choix: [CodesExistants, string][] = [
    ['refuser', 'Refuser la ligne'],
    ['mettreAJour', 'Mettre à jour la fiche existante'],
  ];
  return (
    <Dialogue
      titre="Importer un fichier CSV"
      texte="Chaque ligne devient une fiche. Une ligne à laquelle il manque un champ obligatoire, ou dont une valeur est illisible ou hors des choix proposés, est refusée et citée par son numéro."
      onFermer={p.onFermer}
    >
      <fieldset className="velmor-choix-import">
        <legend>Si le code d'une ligne existe déjà</legend>
        {choix.map(([valeur, libelle]) => (
          <label key={valeur}>
            <input type="radio" name="codes-existants" checked={p.codesExistants === valeur} onChange={() => p.onChoix(valeur)} />
            {libelle}
          </label>
        ))}
      </fieldset>
      <ActionsDialogue onAnnuler={p.onFermer}>
        <button type="button" className="velmor-bouton primaire" onClick={p.onFichier}>
          Choisir le fichier CSV
        </button>
      </ActionsDialogue>
    </Dialogue>
  );
}

export function EnTeteModule(p: EnTeteModuleProps) {
  const fichierCsv = useRef<HTMLInputElement>(null);
  const [importOuvert, setImportOuvert] = useState(false);
  // Refusing is the default: an owner updates records from a file only by choosing it.
  const [codesExistants, setCodesExistants] = useState<CodesExistants>('refuser');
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
              <button type="button" className="velmor-bouton" onClick={() => setImportOuvert(true)}>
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
                  p.onImporter(f, codesExistants);
                }}
              />
              {importOuvert && (
                <DialogueImport
                  codesExistants={codesExistants}
                  onChoix={setCodesExistants}
                  onFermer={() => setImportOuvert(false)}
                  onFichier={() => {
                    setImportOuvert(false);
                    fichierCsv.current?.click();
                  }}
                />
              )}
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
