// The form view: one block per field, laid out by the row grid.
import type { DefinitionModule, Valeurs } from '../engine/catalogue';
import { ChampSaisie, GrilleChamps, type Disposition } from './ChampsFormulaire';
import { referenceAffichage } from '../engine/catalogue';
import { moduleReference } from '../engine/formulaire';

export interface FormulaireFicheProps {
  module: DefinitionModule;
  valeurs: Valeurs;
  erreurs: Readonly<Record<string, string>>;
  edition: boolean;
  formation: boolean;
  devise: string;
  disposition: Disposition;
  peutEcrire: boolean;
  /** A save is running: the submit button waits, so one click saves once. */
  enregistrementEnCours?: boolean;
  fichesReferencees: Readonly<Record<string, readonly Valeurs[]>>;
  onChange: (cle: string, valeur: unknown) => void;
  onEnregistrer: () => void;
  onAnnuler: () => void;
  onEntrainer: () => void;
  onCreationRapide: (cle: string) => void;
}

export function FormulaireFiche(p: FormulaireFicheProps) {
  const { module } = p;
  return (
    <form
      className="velmor-formulaire"
      noValidate
      onSubmit={(e) => {
        e.preventDefault();
        p.onEnregistrer();
      }}
    >
      <div className="velmor-formulaire-tete">
        <h2>{`${p.edition ? 'Modifier' : 'Enregistrer'} — ${module.objetCentral}`}</h2>
        {!p.edition && !p.formation && (
          <button type="button" className="velmor-bouton" onClick={p.onEntrainer}>
            S'entraîner sur ce formulaire
          </button>
        )}
      </div>
      <GrilleChamps
        champs={module.champs}
        disposition={p.disposition}
        devise={p.devise}
        rendre={(c, style, compact) => {
          const cible = c.type === 'reference' ? moduleReference(c) : undefined;
          return (
            <ChampSaisie
              key={c.cle}
              champ={c}
              identifiant={`champ-${module.id}-${c.cle}`}
              valeur={p.valeurs[c.cle]}
              erreur={p.erreurs[c.cle]}
              devise={p.devise}
              style={style}
              compact={compact}
              complet
              onChange={(v) => p.onChange(c.cle, v)}
              suggestions={
                c.type === 'reference' ? (p.fichesReferencees[c.reference ?? ''] ?? []).map(referenceAffichage) : undefined
              }
              creationRapide={
                cible && p.peutEcrire
                  ? { titre: `Créer rapidement : ${cible.objetCentral}`, onClick: () => p.onCreationRapide(c.cle) }
                  : undefined
              }
            />
          );
        }}
      />
      <div className="velmor-formulaire-actions">
        <button type="button" className="velmor-bouton" onClick={p.onAnnuler}>
          Annuler
        </button>
        <button type="submit" className="velmor-bouton primaire" disabled={p.enregistrementEnCours}>
          {p.edition ? 'Mettre à jour' : 'Enregistrer'}
        </button>
      </div>
    </form>
  );
}
