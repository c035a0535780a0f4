// Home dashboard: who and where, the counts, the sample button and the five registers.
import { useState, type ReactNode } from 'react';
import { libelleRole, type Compte } from '../access/comptes';
import { catalogue } from '../engine/catalogue';
import { texteErreur } from '../texte';
import { Icone } from './Icone';
import { paysParCode, type Structure } from '../profile/structure';

/** The home screen's total: every register's count, practice records already left out. */
function totalFiches(comptesFiches: Readonly<Record<string, number>>): number {
  return catalogue.reduce((s, m) => s + (comptesFiches[m.id] ?? 0), 0);
}

interface Props {
  compte: Compte;
  structure: Structure;
  comptesFiches: Record<string, number>;
  telephone: boolean;
  estSecondaire: boolean;
  connecte?: boolean;
  peutEcrire: boolean;
  aideDisponible: boolean;
  onOuvrirModule: (moduleId: string) => void;
  onOuvrirAide: () => void;
  onChargerExemples: () => Promise<void>;
  /** The evening's figures, drawn under the counts. */
  soiree?: ReactNode;
  /** What the owner must know of the sharing (it left its address, or did not come back). */
  avisPartage?: ReactNode;
}

export function Accueil(p: Props) {
  const [enCours, setEnCours] = useState(false);
  const [erreur, setErreur] = useState('');
  const total = totalFiches(p.comptesFiches);
  const pays = paysParCode(p.structure.paysCode).nom;
  const role = libelleRole(p.compte.role);

  async function charger() {
    setEnCours(true);
    setErreur('');
    try {
      await p.onChargerExemples();
    } catch (e) {
      setErreur(`Impossible de charger les exemples : ${texteErreur(e)}`);
    } finally {
      setEnCours(false);
    }
  }

  return (
    <section className="velmor-accueil">
      <h1 className="velmor-titre-ecran">{'Tableau de bord — ' + p.structure.nomOrganisme}</h1>
      {p.telephone ? (
        <div className="velmor-puces">
          <span className="velmor-puce">{`${pays} · ${p.structure.devise}`}</span>
          <span className="velmor-puce">{`${p.compte.nom_complet} (${role})`}</span>
        </div>
      ) : (
        <p className="velmor-contexte">
          {`${pays} · ${p.structure.devise} · Session : `}
          <strong>{p.compte.nom_complet}</strong> ({role})
        </p>
      )}
      <div className="velmor-actions velmor-no-print">
        {total === 0 && !p.estSecondaire && p.peutEcrire && (
          <button type="button" className="velmor-bouton primaire" disabled={enCours} onClick={charger}>
            Charger des exemples (5 modules)
          </button>
        )}
        {p.aideDisponible && (
          <button type="button" className="velmor-bouton" onClick={p.onOuvrirAide}>
            Guide interactif
          </button>
        )}
      </div>
      {erreur && (
        <p className="velmor-erreur" role="alert">
          {erreur}
        </p>
      )}
      {p.avisPartage}
      <div className="velmor-indicateurs">
        <div className="velmor-indicateur">
          <span className="velmor-indicateur-libelle">Total enregistrements</span>
          <strong className="velmor-indicateur-valeur" data-testid="total-enregistrements">
            {total}
          </strong>
        </div>
        <div className="velmor-indicateur">
          <span className="velmor-indicateur-libelle">Modules intégrés</span>
          <strong className="velmor-indicateur-valeur">{catalogue.length}</strong>
        </div>
        {p.estSecondaire && (
          <div className="velmor-indicateur">
            <span className="velmor-indicateur-libelle">Mode collaborateur</span>
            <strong className="velmor-indicateur-valeur">{p.connecte ? 'Wi-Fi synchronisé' : 'Hors ligne'}</strong>
          </div>
        )}
      </div>
      {p.soiree}
      <h2 className="velmor-sous-titre-ecran">Accès rapide aux cinq modules</h2>
      <div className="velmor-grille-modules">
        {catalogue.map((m) => (
          <button key={m.id} type="button" className="velmor-tuile-module" onClick={() => p.onOuvrirModule(m.id)}>
            <Icone nom={m.icone} taille={28} />
            <span className="velmor-tuile-nom">{p.telephone ? m.nomCourt : m.nom}</span>
            <span className="velmor-badge" aria-label={`${p.comptesFiches[m.id] ?? 0} enregistrements`}>
              {p.comptesFiches[m.id] ?? 0}
            </span>
          </button>
        ))}
      </div>
    </section>
  );
}
