// What a phone still holds for the principal, shown before anyone signs in: the count, the accounts
// it belongs to, and an explicit way to drop the work of an account that can no longer sign in.
import { useState } from 'react';
import type { OperationFile } from './fileHorsLigne';

export const texteOperationsEnAttente = (n: number) => `${n} opération(s) non envoyée(s) sur ce téléphone`;

/** Queued operations per account, in the order the accounts first appear. */
export function operationsParAuteur(file: readonly OperationFile[]): [string, number][] {
  const compte = new Map<string, number>();
  for (const op of file) compte.set(op.auteur, (compte.get(op.auteur) ?? 0) + 1);
  return [...compte];
}

interface Props {
  file: readonly OperationFile[];
  onAbandonner?: (auteur: string) => void;
}

export function OperationsEnAttente({ file, onAbandonner }: Props) {
  const [aConfirmer, setAConfirmer] = useState<string | null>(null);
  if (file.length === 0) return null;
  return (
    <div className="velmor-rejoindre-attente" role="status">
      <p>
        <strong>{texteOperationsEnAttente(file.length)}</strong> : elles seront envoyées à la connexion du compte qui les a faites.
      </p>
      <ul>
        {operationsParAuteur(file).map(([auteur, n]) => (
          <li key={auteur}>
            {`${auteur || 'compte inconnu'} : ${n} opération(s)`}{' '}
            {onAbandonner &&
              (aConfirmer === auteur ? (
                <>
                  <button type="button" className="velmor-bouton danger" onClick={() => (setAConfirmer(null), onAbandonner(auteur))}>
                    {`Confirmer l'abandon de ${n} opération(s)`}
                  </button>{' '}
                  <button type="button" className="velmor-bouton" onClick={() => setAConfirmer(null)}>
                    Annuler
                  </button>
                </>
              ) : (
                <button type="button" className="velmor-bouton" onClick={() => setAConfirmer(auteur)}>
                  Abandonner
                </button>
              ))}
          </li>
        ))}
      </ul>
    </div>
  );
}
