// Quick creation of a referenced record (an article from a bill) without leaving the form.
import { useState } from 'react';
import { referenceAffichage } from '../engine/catalogue';
import { calculerChamps, valeursParDefaut, type DefinitionModule, type Valeurs } from '../engine/modele';
import { ChampSaisie, GrilleChamps, type Disposition } from './ChampsFormulaire';
import { ActionsDialogue } from '../ui/ActionsDialogue';
import { Dialogue } from '../ui/Dialogue';
import { ErreurDialogue } from '../ui/ErreurDialogue';
import type { CheminEcriture } from '../engine/ecriture';
import { champsCreationRapide, verifierCreationRapide } from '../engine/formulaire';

export function CreationRapide({
  cible,
  devise,
  disposition,
  peutEcrire,
  chemin,
  onFermer,
  onCree,
}: {
  cible: DefinitionModule;
  devise: string;
  disposition: Disposition;
  peutEcrire: boolean;
  chemin: CheminEcriture;
  onFermer: () => void;
  onCree: (fiche: Valeurs, reference: string, message?: string) => void;
}) {
  const [valeurs, setValeurs] = useState<Valeurs>(() => valeursParDefaut(cible));
  const [erreur, setErreur] = useState('');
  const [enCours, setEnCours] = useState(false);

  async function creer() {
    if (!peutEcrire) {
      setErreur('Rôle Lecteur : création refusée.');
      return;
    }
    const calcule = calculerChamps(cible, valeurs);
    const echec = verifierCreationRapide(cible, calcule);
    if (echec) {
      setErreur(echec);
      return;
    }
    setEnCours(true);
    try {
      const r = await chemin.ecrire(cible.table, { ...calcule, est_exemple: false });
      if (!r.ok) {
        setErreur(r.message || 'Création rapide refusée.');
        return;
      }
      const fiche = r.record ?? calcule;
      onCree(fiche, referenceAffichage(fiche), r.message);
    } catch {
      setErreur('Création rapide refusée.');
    } finally {
      setEnCours(false);
    }
  }

  return (
    <Dialogue
      titre={`Création rapide — ${cible.objetCentral}`}
      onFermer={onFermer}
      className="large"
      entete={
        <button type="button" className="velmor-bouton discret" onClick={onFermer}>
          Fermer
        </button>
      }
    >
      <form
        noValidate
        onSubmit={(e) => {
          e.preventDefault();
          void creer();
        }}
      >
        <GrilleChamps
          champs={champsCreationRapide(cible)}
          disposition={disposition}
          devise={devise}
          rendre={(c, style, compact) => (
            <ChampSaisie
              key={c.cle}
              champ={c}
              identifiant={`qa-${c.cle}`}
              valeur={valeurs[c.cle]}
              devise={devise}
              style={style}
              compact={compact}
              complet={false}
              onChange={(v) => setValeurs((x) => ({ ...x, [c.cle]: v }))}
            />
          )}
        />
        <ErreurDialogue texte={erreur} />
        <ActionsDialogue onAnnuler={onFermer} valider="Créer et sélectionner" enCours={enCours} />
      </form>
    </Dialogue>
  );
}
