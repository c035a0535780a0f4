// The lock of an idle phone: the PIN alone resumes, checked on the phone, so it works while the
// principal is out of reach. Whatever was being typed stays in the hidden frame underneath.
import { useState, type FormEvent } from 'react';
import { APPLICATION } from '../application';
import { ChampPin } from '../access/ChampPin';
import { AvisPorte } from './PageRejoindre';
import './rejoindre.css';

export interface VerrouTelephoneProps {
  nom: string;
  raison: string;
  /** Answers the error to show, or '' once unlocked. */
  onDeverrouiller: (pin: string) => Promise<string>;
  /** Another waiter takes the phone: a full sign-out. */
  onDeconnecter: () => void;
}

export function VerrouTelephone({ nom, raison, onDeverrouiller, onDeconnecter }: VerrouTelephoneProps) {
  const [pin, setPin] = useState('');
  const [erreur, setErreur] = useState('');
  const [attente, setAttente] = useState(false);

  async function valider(ev: FormEvent) {
    ev.preventDefault();
    if (attente) return;
    setErreur('');
    setAttente(true);
    try {
      const e = await onDeverrouiller(pin);
      if (e) {
        setErreur(e);
        setPin('');
      }
    } finally {
      setAttente(false);
    }
  }

  return (
    <div className="velmor-porte">
      <div className="velmor-carte velmor-rejoindre">
        <h1>Téléphone verrouillé</h1>
        <p className="velmor-sous-titre">
          {APPLICATION.nom} · {nom}
        </p>
        <AvisPorte info={raison} erreur={erreur} />
        <form onSubmit={valider} noValidate aria-busy={attente}>
          <label className="velmor-champ">
            <span>Code PIN personnel à 6 chiffres *</span>
            <ChampPin placeholder="••••••" valeur={pin} onChange={setPin} autoFocus />
          </label>
          <button type="submit" className="velmor-bouton primaire large" disabled={attente}>
            {attente ? 'Vérification en cours...' : 'Reprendre'}
          </button>
        </form>
        <button type="button" className="velmor-bouton large" onClick={onDeconnecter}>
          Changer de collaborateur (déconnexion)
        </button>
      </div>
    </div>
  );
}
