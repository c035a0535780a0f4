// The banner of a phone above the header: connection state, who is signed in, what waits to be sent.
import { libelleRole } from '../access/comptes';
import type { EtatClientEquipe } from './clientEquipe';

export interface BandeauSecondaireProps {
  etat: EtatClientEquipe;
  onSynchroniser: () => void;
  onDeconnecter: () => void;
}

export function BandeauSecondaire({ etat, onSynchroniser, onDeconnecter }: BandeauSecondaireProps) {
  const compte = etat.compte;
  let texte = `${etat.connecte ? 'Connecté au Wi-Fi équipe' : 'Hors ligne (brouillons locaux actifs)'} · ${compte?.nom_complet ?? ''} (${libelleRole(compte?.role)})`;
  if (etat.enAttente > 0) texte += ` · ${etat.enAttente} opération(s) en attente`;
  return (
    <div
      className="velmor-bandeau-secondaire velmor-no-print"
      role="status"
      style={{ background: etat.connecte ? '#1D3F91' : '#B45309' }}
    >
      <span>{texte}</span>
      {etat.alerteStockage && <strong>{etat.alerteStockage}</strong>}
      <span className="velmor-bandeau-actions">
        <button type="button" className="velmor-bouton" onClick={onSynchroniser}>
          Synchroniser
        </button>
        <button type="button" className="velmor-bouton" onClick={onDeconnecter}>
          Déconnexion
        </button>
      </span>
    </div>
  );
}
