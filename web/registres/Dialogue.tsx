// Dialogs of the register screen: deletion, the question before a doubtful save, the action sheet of a record.
import { ActionsDialogue } from '../ui/ActionsDialogue';
import { Dialogue } from '../ui/Dialogue';

export function DialogueSuppression({
  libelle,
  onAnnuler,
  onConfirmer,
  enCours,
}: {
  libelle: string;
  onAnnuler: () => void;
  onConfirmer: () => void;
  enCours: boolean;
}) {
  return (
    <Dialogue
      titre="Confirmer la suppression"
      texte={`Voulez-vous supprimer définitivement ${libelle} ? Cette opération est enregistrée dans le journal d'audit SHA-256.`}
      onFermer={onAnnuler}
    >
      <ActionsDialogue onAnnuler={onAnnuler} enCours={enCours}>
        <button type="button" className="velmor-bouton destructif" onClick={onConfirmer} disabled={enCours}>
          Confirmer la suppression
        </button>
      </ActionsDialogue>
    </Dialogue>
  );
}

/** Asked before a save whose values look mistaken: correct them, or save as typed. */
export function DialogueConfirmationSaisie({
  texte,
  onCorriger,
  onConfirmer,
  enCours,
}: {
  texte: string;
  onCorriger: () => void;
  onConfirmer: () => void;
  enCours: boolean;
}) {
  return (
    <Dialogue titre="Vérifier avant d'enregistrer" texte={texte} alerte onFermer={onCorriger}>
      <ActionsDialogue>
        <button type="button" className="velmor-bouton" onClick={onCorriger}>
          Corriger le montant
        </button>
        <button type="button" className="velmor-bouton primaire" onClick={onConfirmer} disabled={enCours}>
          Enregistrer quand même
        </button>
      </ActionsDialogue>
    </Dialogue>
  );
}

export function FeuilleActions({
  titre,
  peutEcrire,
  peutSupprimer,
  onFermer,
  onOuvrir,
  onModifier,
  onSupprimer,
  onApercu,
  onImprimer,
}: {
  titre: string;
  peutEcrire: boolean;
  peutSupprimer: boolean;
  onFermer: () => void;
  onOuvrir: () => void;
  onModifier: () => void;
  onSupprimer: () => void;
  onApercu: () => void;
  onImprimer: () => void;
}) {
  return (
    <Dialogue
      titre={titre}
      onFermer={onFermer}
      className="velmor-feuille-actions"
      avant={
        <button type="button" className="velmor-bouton discret" onClick={onFermer}>
          Retour
        </button>
      }
      entete={
        <button type="button" className="velmor-bouton discret" onClick={onFermer}>
          Fermer
        </button>
      }
    >
      <div className="velmor-feuille-entrees">
        <button type="button" className="velmor-bouton" onClick={onOuvrir}>
          Ouvrir la fiche détaillée
        </button>
        {peutEcrire && (
          <button type="button" className="velmor-bouton" onClick={onModifier}>
            Modifier l'enregistrement
          </button>
        )}
        <button type="button" className="velmor-bouton" onClick={onApercu}>
          Consulter / PDF A4 interne
        </button>
        <button type="button" className="velmor-bouton" onClick={onImprimer}>
          Imprimer A4
        </button>
        {peutSupprimer && (
          <button type="button" className="velmor-bouton destructif" onClick={onSupprimer}>
            Supprimer
          </button>
        )}
      </div>
    </Dialogue>
  );
}
