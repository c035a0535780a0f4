// The conflict dialog: the first pending conflict, field by field, and the three ways out.
import { useRef, useState } from 'react';
import { ActionsDialogue } from '../ui/ActionsDialogue';
import { Dialogue } from '../ui/Dialogue';
import { badgeSource, libelleCote, lignesComparaison, nomFicheConflit, origineConflit, titreConflits, type ChoixConflit, type Conflit } from './conflits';
import './echange.css';

interface Props {
  conflits: readonly Conflit[];
  onResoudre: (c: Conflit, choix: ChoixConflit) => Promise<void>;
  /** "Reporter": the whole pending list is dropped. */
  onFermer: () => void;
}

export function DialogueConflit({ conflits, onResoudre, onFermer }: Props) {
  const [enCours, setEnCours] = useState(false);
  // One conflict must never be settled twice by a double click.
  const occupe = useRef(false);
  const c = conflits[0];
  if (!c) return null;

  async function choisir(choix: ChoixConflit) {
    if (occupe.current) return;
    occupe.current = true;
    setEnCours(true);
    try {
      await onResoudre(c, choix);
    } finally {
      occupe.current = false;
      setEnCours(false);
    }
  }

  return (
    <Dialogue titre={titreConflits(conflits.length)} nom="Résolution de conflit de synchronisation" onFermer={onFermer} className="large">
      <div className="velmor-conflit-entete">
        <span>{nomFicheConflit(c)}</span>
        <span className="velmor-badge velmor-badge-conflit">{badgeSource(c.source)}</span>
        {(c.origine || c.survenu_le) && <span>{origineConflit(c)}</span>}
      </div>
      <p>
        {c.base
          ? "Cette fiche a été modifiée en parallèle sur deux appareils. Les changements faits d'un seul côté sont déjà gardés ; choisissez la valeur à conserver pour les champs ci-dessous, modifiés des deux côtés."
          : "Cette fiche a été modifiée en parallèle sur deux appareils. Comparez les champs ci-dessous et choisissez la version à conserver : aucune donnée n'est écrasée silencieusement."}
      </p>
      <div className="velmor-table-defilante">
        <table className="velmor-table-conflit">
          <thead>
            <tr>
              <th>Champ</th>
              <th>{libelleCote(c, 'local')}</th>
              <th>{libelleCote(c, 'distant')}</th>
            </tr>
          </thead>
          <tbody>
            {lignesComparaison(c).map((l) => (
              <tr key={l.cle} className={l.differe ? 'differe' : undefined}>
                <td>{l.libelle}</td>
                <td>{l.local}</td>
                <td>{l.distant}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      <ActionsDialogue>
        <button type="button" className="velmor-bouton" disabled={enCours} onClick={() => choisir('distant')}>
          Prendre la version distante
        </button>
        <button type="button" className="velmor-bouton primaire" disabled={enCours} onClick={() => choisir('local')}>
          Garder ma version locale
        </button>
        <button type="button" className="velmor-bouton discret" onClick={onFermer}>
          Reporter
        </button>
      </ActionsDialogue>
    </Dialogue>
  );
}
