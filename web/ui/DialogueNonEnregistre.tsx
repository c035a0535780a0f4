// The question asked before a changed form is left: from the form itself, which can save, or from a
// menu move, which can only stay or leave.
import { ActionsDialogue } from './ActionsDialogue';
import { Dialogue } from './Dialogue';

interface Props {
  onContinuer: () => void;
  onQuitter: () => void;
  /** Given by the form itself: it can save before leaving. */
  onEnregistrer?: () => void;
  enCours?: boolean;
}

export function DialogueNonEnregistre({ onContinuer, onQuitter, onEnregistrer, enCours }: Props) {
  const depuisFormulaire = onEnregistrer !== undefined;
  return (
    <Dialogue
      titre="Modifications non enregistrées"
      // A menu move the user did not expect to be held: announced as an alert.
      alerte={!depuisFormulaire}
      texte={
        depuisFormulaire
          ? 'Vous avez commencé à renseigner ce formulaire. Souhaitez-vous enregistrer avant de quitter ou abandonner vos modifications ?'
          : 'Un formulaire en cours comporte des modifications non enregistrées. Voulez-vous rester sur ce formulaire ou quitter sans enregistrer ?'
      }
      onFermer={onContinuer}
    >
      <ActionsDialogue>
        <button type="button" className="velmor-bouton" onClick={onContinuer}>
          Continuer la saisie
        </button>
        <button type="button" className="velmor-bouton destructif" onClick={onQuitter}>
          {depuisFormulaire ? 'Abandonner' : 'Quitter sans enregistrer'}
        </button>
        {depuisFormulaire && (
          <button type="button" className="velmor-bouton primaire" onClick={onEnregistrer} disabled={enCours}>
            Enregistrer
          </button>
        )}
      </ActionsDialogue>
    </Dialogue>
  );
}
