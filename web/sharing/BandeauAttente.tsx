// The window's lasting notice while something waits for the owner: it stays until every stored
// conflict and every change set aside is settled, whatever dialog was put off.
import type { Attente } from './attente';
import { nombreEnAttente } from './attente';

export const texteAttente = (n: number) =>
  `${n} fiche(s) en attente d'arbitrage (conflit ou modification refusée), hors chiffres jusqu'à votre choix.`;

interface Props {
  attente: Attente;
  /** Opens the conflict dialog again on the stored conflicts. */
  onArbitrer?: () => void;
  /** Opens the screen listing the changes set aside. */
  onVoirRefusees?: () => void;
}

export function BandeauAttente({ attente, onArbitrer, onVoirRefusees }: Props) {
  const n = nombreEnAttente(attente);
  if (n === 0) return null;
  const refusees = attente.lignes.length > attente.conflits;
  return (
    <div className="velmor-bandeau-secondaire velmor-bandeau-attente velmor-no-print" role="status" data-testid="bandeau-attente">
      <span>{texteAttente(n)}</span>
      <span className="velmor-bandeau-actions">
        {attente.conflits > 0 && onArbitrer && (
          <button type="button" className="velmor-bouton" onClick={onArbitrer}>
            Arbitrer
          </button>
        )}
        {refusees && onVoirRefusees && (
          <button type="button" className="velmor-bouton" onClick={onVoirRefusees}>
            Voir les modifications refusées
          </button>
        )}
      </span>
    </div>
  );
}
