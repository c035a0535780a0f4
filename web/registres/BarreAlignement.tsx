// Toolbar of the alignment mode: the target, its scope, and the horizontal, vertical and spacing choices.
import { resoudreAlignement, type AlignH, type AlignV, type Densite } from '../documents/alignement';
import { champParCle, type DefinitionModule } from '../engine/modele';
import type { DocumentsModule } from './useDocumentsModule';

const GROUPES = [
  { nom: 'Horizontal', membre: 'h', choix: [['left', 'Gauche'], ['center', 'Centré'], ['right', 'Droite']] },
  { nom: 'Vertical', membre: 'v', choix: [['top', 'Haut'], ['middle', 'Milieu'], ['bottom', 'Bas']] },
  { nom: 'Marges', membre: 'pad', choix: [['compact', 'Compact'], ['normal', 'Normal'], ['confort', 'Confort']] },
] as const;

export function BarreAlignement({ module, docs }: { module: DefinitionModule; docs: DocumentsModule }) {
  const { cible, preferences } = docs;
  const actifs: { h: AlignH; v: AlignV; pad: Densite } = cible
    ? resoudreAlignement(preferences, cible.ligne, cible.colonne, champParCle(module, cible.colonne))
    : { h: 'left', v: 'middle', pad: preferences.densiteGlobale };
  return (
    <div className="velmor-barre-alignement" role="toolbar" aria-label="Alignement et espacement des cellules du tableau">
      <strong>{docs.libelleCible()}</strong>
      <div role="group" aria-label="Portée">
        <span>Portée</span>
        {(['cellule', 'colonne'] as const).map((p) => (
          <button
            key={p}
            type="button"
            className={`velmor-bouton petit${docs.portee === p ? ' primaire' : ''}`}
            aria-pressed={docs.portee === p}
            onClick={() => docs.setPortee(p)}
          >
            {p === 'cellule' ? 'Cellule' : 'Colonne'}
          </button>
        ))}
      </div>
      {GROUPES.map((g) => (
        <div key={g.nom} role="group" aria-label={g.nom}>
          <span>{g.nom}</span>
          {g.choix.map(([valeur, libelle]) => (
            <button
              key={valeur}
              type="button"
              className={`velmor-bouton petit${actifs[g.membre] === valeur ? ' primaire' : ''}`}
              aria-pressed={actifs[g.membre] === valeur}
              disabled={!cible && g.membre !== 'pad'}
              onClick={() => docs.choisirAlignement({ [g.membre]: valeur })}
            >
              {libelle}
            </button>
          ))}
        </div>
      ))}
      <button type="button" className="velmor-bouton petit" onClick={docs.reinitialiserAlignement}>
        Réinitialiser
      </button>
    </div>
  );
}
