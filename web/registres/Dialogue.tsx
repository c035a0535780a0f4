// Modal dialogs of the register screen.
import { useId, useRef, useState, type ReactNode } from 'react';
import { lireNombreSaisi } from '../engine/valeurs';
import { useDialogueModal } from '../platform/useDialogueModal';

interface DialogueProps {
  titre: ReactNode;
  onFermer: () => void;
  children: ReactNode;
  className?: string;
  /** Buttons in the dialog's head (action sheet bar, quick-create "Fermer"). */
  entete?: ReactNode;
  /** Button placed before the title (the action sheet's "Retour"). */
  avant?: ReactNode;
}

export function Dialogue({ titre, onFermer, children, className, entete, avant }: DialogueProps) {
  const id = useId();
  const boite = useRef<HTMLDivElement>(null);
  // Keyboard users land inside the dialog; the first control is the safe choice.
  useDialogueModal(boite, onFermer);
  return (
    <div className="velmor-dialogue-fond" onMouseDown={(e) => e.target === e.currentTarget && onFermer()}>
      <div
        ref={boite}
        role="dialog"
        aria-modal="true"
        aria-labelledby={id}
        tabIndex={-1}
        className={`velmor-dialogue ${className ?? ''}`}
      >
        <div className="velmor-dialogue-tete">
          {avant}
          <h2 id={id}>{titre}</h2>
          {entete}
        </div>
        {children}
      </div>
    </div>
  );
}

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
    <Dialogue titre="Confirmer la suppression" onFermer={onAnnuler}>
      <p>
        Voulez-vous supprimer définitivement {libelle} ? Cette opération est enregistrée dans le journal d'audit SHA-256.
      </p>
      <div className="velmor-dialogue-actions">
        <button type="button" className="velmor-bouton" onClick={onAnnuler}>
          Annuler
        </button>
        <button type="button" className="velmor-bouton destructif" onClick={onConfirmer} disabled={enCours}>
          Confirmer la suppression
        </button>
      </div>
    </Dialogue>
  );
}

export function DialogueNonEnregistre({
  enCours,
  onContinuer,
  onAbandonner,
  onEnregistrer,
}: {
  enCours: boolean;
  onContinuer: () => void;
  onAbandonner: () => void;
  onEnregistrer: () => void;
}) {
  return (
    <Dialogue titre="Modifications non enregistrées" onFermer={onContinuer}>
      <p>
        Vous avez commencé à renseigner ce formulaire. Souhaitez-vous enregistrer avant de quitter ou abandonner vos
        modifications ?
      </p>
      <div className="velmor-dialogue-actions">
        <button type="button" className="velmor-bouton" onClick={onContinuer}>
          Continuer la saisie
        </button>
        <button type="button" className="velmor-bouton destructif" onClick={onAbandonner}>
          Abandonner
        </button>
        <button type="button" className="velmor-bouton primaire" onClick={onEnregistrer} disabled={enCours}>
          Enregistrer
        </button>
      </div>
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

/** Money taken in on a record: amount and payment mode, both written together by the caller. */
export function DialogueEncaissement({
  titre,
  montantDefaut,
  modes,
  devise,
  enCours,
  erreur,
  onAnnuler,
  onConfirmer,
}: {
  titre: string;
  montantDefaut: number;
  modes: readonly string[];
  devise: string;
  enCours: boolean;
  erreur: string;
  onAnnuler: () => void;
  onConfirmer: (montant: number, mode: string) => void;
}) {
  const [montant, setMontant] = useState(montantDefaut > 0 ? String(montantDefaut) : '');
  const [mode, setMode] = useState(modes[0] ?? '');
  const lu = lireNombreSaisi(montant);
  return (
    <Dialogue titre={titre} onFermer={onAnnuler}>
      <form
        noValidate
        onSubmit={(e) => {
          e.preventDefault();
          onConfirmer(typeof lu === 'number' ? lu : NaN, mode);
        }}
      >
        <label className="velmor-champ">
          <span>{`Montant (${devise})`}</span>
          <input type="text" inputMode="numeric" value={montant} onChange={(e) => setMontant(e.target.value)} />
        </label>
        <label className="velmor-champ">
          <span>Mode paiement</span>
          <select value={mode} onChange={(e) => setMode(e.target.value)}>
            {modes.map((m) => (
              <option key={m} value={m}>
                {m}
              </option>
            ))}
          </select>
        </label>
        {erreur && (
          <p className="velmor-erreur" role="alert">
            {erreur}
          </p>
        )}
        <div className="velmor-dialogue-actions">
          <button type="button" className="velmor-bouton" onClick={onAnnuler}>
            Annuler
          </button>
          <button type="submit" className="velmor-bouton primaire" disabled={enCours}>
            {titre}
          </button>
        </div>
      </form>
    </Dialogue>
  );
}
