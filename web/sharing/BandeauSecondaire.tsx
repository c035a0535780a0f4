// The banner of a phone above the header: connection state, who is signed in, what waits to be sent.
import { libelleRole } from '../access/comptes';
import { avisHorloge, MESSAGE_MAITRE_MUET, type EtatClientEquipe } from './clientEquipe';

/** Offline, a reload finds no page at all: a plain-HTTP origin can keep no offline copy. */
export const AVIS_HORS_LIGNE = 'Ne rechargez pas la page tant que le Wi-Fi est coupé : vos opérations sont gardées.';
/** The phone's Wi-Fi is on but the principal is silent: the Wi-Fi is not to blame. */
export const AVIS_MAITRE_MUET = `${MESSAGE_MAITRE_MUET} Ne rechargez pas la page : vos opérations sont gardées.`;
/** The window names its new address when its port was taken; the phone cannot know it by itself. */
export const AVIS_NOUVELLE_ADRESSE = "Si l'appareil maître a changé d'adresse, scannez le nouveau code QR affiché sur sa fenêtre.";

export interface BandeauSecondaireProps {
  etat: EtatClientEquipe;
  /** Phones keep sign-out in the drawers, away from "Synchroniser". */
  telephone?: boolean;
  onSynchroniser: () => void;
  onDeconnecter: () => void;
  /** Drops one queued operation the principal refused. */
  onAbandonnerOperation?: (op_uuid: string) => void;
}

export function BandeauSecondaire({ etat, telephone, onSynchroniser, onDeconnecter, onAbandonnerOperation }: BandeauSecondaireProps) {
  const compte = etat.compte;
  // Refused for good (a role changed since): listed with why, until the waiter drops it.
  const avis = avisHorloge(etat.decalageHorloge);
  const refusees = etat.file.filter((op) => op.refus !== undefined && op.auteur === compte?.identifiant);
  let texte = `${etat.connecte ? 'Connecté au Wi-Fi équipe' : 'Hors ligne (brouillons locaux actifs)'} · ${compte?.nom_complet ?? ''} (${libelleRole(compte?.role)})`;
  if (etat.enAttente > 0) texte += ` · ${etat.enAttente} opération(s) en attente`;
  return (
    <div
      className="velmor-bandeau-secondaire velmor-no-print"
      role="status"
      style={{ background: etat.connecte ? '#1D3F91' : '#B45309' }}
    >
      <span>{texte}</span>
      {!etat.connecte && (
        <strong className="velmor-bandeau-avis">{`${etat.causeHorsLigne === 'maitre' ? AVIS_MAITRE_MUET : AVIS_HORS_LIGNE} ${AVIS_NOUVELLE_ADRESSE}`}</strong>
      )}
      {etat.alerteStockage && <strong>{etat.alerteStockage}</strong>}
      {avis && <strong>{avis}</strong>}
      {refusees.map((op) => (
        <span key={op.op_uuid} className="velmor-bandeau-refus">
          <strong>{`Opération refusée : ${op.refus}`}</strong>{' '}
          {onAbandonnerOperation && (
            <button type="button" className="velmor-bouton" onClick={() => onAbandonnerOperation(op.op_uuid)}>
              Abandonner
            </button>
          )}
        </span>
      ))}
      <span className="velmor-bandeau-actions">
        <button type="button" className="velmor-bouton" onClick={onSynchroniser}>
          Synchroniser
        </button>
        {!telephone && (
          <button type="button" className="velmor-bouton" onClick={onDeconnecter}>
            Déconnexion
          </button>
        )}
      </span>
    </div>
  );
}
