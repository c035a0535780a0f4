// Sign-in screen of the principal device: account, PIN, then the local digest check.
import { useLayoutEffect, useRef, useState, type FormEvent } from 'react';
import { APPLICATION } from '../application';
import type { Compte } from './comptes';
import { ChampPin } from './ChampPin';
import { choixComptes, RAISON_PAR_DEFAUT, statutPin, verifierConnexion } from './session';

interface Props {
  comptes: readonly Compte[];
  raisonVerrouillage: string;
  onConnecte: (compte: Compte) => void;
}

export function EcranConnexion({ comptes, raisonVerrouillage, onConnecte }: Props) {
  const choix = choixComptes(comptes);
  const [identifiant, setIdentifiant] = useState(choix.initial);
  const [pin, setPin] = useState('');
  const [erreur, setErreur] = useState('');
  const [verification, setVerification] = useState(false);
  const refPin = useRef<HTMLInputElement>(null);
  const refNom = useRef<HTMLHeadingElement>(null);

  // Keep the name on one line: shrink from 20 px down to 14 px as needed.
  useLayoutEffect(() => {
    const el = refNom.current;
    if (!el) return;
    for (let t = 20; t >= 14; t--) {
      el.style.fontSize = `${t}px`;
      if (el.scrollWidth <= el.clientWidth) break;
    }
  }, []);

  async function valider(ev: FormEvent) {
    ev.preventDefault();
    if (verification) return;
    setVerification(true);
    try {
      const r = await verifierConnexion(comptes, identifiant, pin);
      if (r.ok) {
        setErreur('');
        onConnecte(r.compte);
        return;
      }
      setErreur(r.message);
      if (r.viderPin) {
        setPin('');
        refPin.current?.focus();
      }
    } catch {
      /* a failing digest leaves the button usable, without a message */
    } finally {
      setVerification(false);
    }
  }

  return (
    <div className="velmor-porte">
      <form className="velmor-carte velmor-connexion" onSubmit={valider} noValidate>
        <img className="velmor-logo" src="./favicon.svg" alt="" width={56} height={56} />
        <h1 ref={refNom} className="velmor-connexion-nom">
          {APPLICATION.nom}
        </h1>
        <p className="velmor-sous-titre">{raisonVerrouillage || RAISON_PAR_DEFAUT}</p>
        <label className="velmor-champ">
          <span>Compte *</span>
          {choix.liste ? (
            <select
              value={identifiant}
              onChange={(e) => {
                setIdentifiant(e.target.value);
                setErreur('');
              }}
            >
              {choix.actifs.map((c) => (
                <option key={c.id} value={c.identifiant}>
                  {`${c.nom_complet} (${c.identifiant})`}
                </option>
              ))}
            </select>
          ) : (
            <input
              type="text"
              autoComplete="username"
              autoCapitalize="none"
              value={identifiant}
              onChange={(e) => {
                setIdentifiant(e.target.value);
                setErreur('');
              }}
            />
          )}
        </label>
        <label className="velmor-champ">
          <span>Code PIN (6 chiffres) *</span>
          <ChampPin
            ref={refPin}
            autoFocus
            placeholder="••••••"
            valeur={pin}
            onChange={(p) => {
              setPin(p);
              setErreur('');
            }}
            aria-describedby="velmor-statut-pin"
          />
        </label>
        <div className="velmor-points" aria-hidden="true">
          {[0, 1, 2, 3, 4, 5].map((i) => (
            <span key={i} className={i < pin.length ? 'velmor-point plein' : 'velmor-point'} />
          ))}
        </div>
        <p id="velmor-statut-pin" className="velmor-statut-pin">
          {statutPin(pin, verification)}
        </p>
        {erreur && (
          <p className="velmor-erreur" role="alert">
            {erreur}
          </p>
        )}
        <button type="submit" className="velmor-bouton primaire large" disabled={verification}>
          {verification ? 'Vérification...' : "Déverrouiller l'application"}
        </button>
      </form>
    </div>
  );
}
