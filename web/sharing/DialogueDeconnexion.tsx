// Signing out of a phone while operations wait: they stay on the phone, but only leave after a full
// sign-in again, so the waiter confirms first.
import { ActionsDialogue } from '../ui/ActionsDialogue';
import { Dialogue } from '../ui/Dialogue';

export interface DialogueDeconnexionProps {
  enAttente: number;
  onRester: () => void;
  onDeconnecter: () => void;
  /** Locks the phone instead: the session stays and the PIN alone resumes. */
  onVerrouiller?: () => void;
}

export function DialogueDeconnexion({ enAttente, onRester, onDeconnecter, onVerrouiller }: DialogueDeconnexionProps) {
  return (
    <Dialogue
      titre="Déconnexion Wi-Fi"
      texte={`${enAttente} opération(s) en attente n'ont pas encore été envoyées à l'appareil maître. Elles restent gardées sur ce téléphone et ne partiront qu'une fois reconnecté (identifiant, mot de passe et PIN).`}
      onFermer={onRester}
    >
      <ActionsDialogue>
        <button type="button" className="velmor-bouton primaire" onClick={onRester}>
          Rester connecté
        </button>
        {onVerrouiller && (
          <button type="button" className="velmor-bouton" onClick={onVerrouiller}>
            Verrouiller (PIN seul pour reprendre)
          </button>
        )}
        <button type="button" className="velmor-bouton destructif" onClick={onDeconnecter}>
          Se déconnecter
        </button>
      </ActionsDialogue>
    </Dialogue>
  );
}
