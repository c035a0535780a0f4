// Sign-in screen of the principal device: account, PIN, then the local digest check. It is drawn
// once the accounts are there and keeps that drawing: accounts read again later (a lock, phones'
// changes pulled) are used to check the PIN but never redraw the fields under a person typing.
import { useEffect, useLayoutEffect, useRef, useState, type FormEvent } from 'react';
import { APPLICATION } from '../application';
import { texteErreur } from '../texte';
import type { Compte } from './comptes';
import { ChampPin } from './ChampPin';
import { choixComptes, RAISON_PAR_DEFAUT, statutPin, verifierConnexion } from './session';

interface Props {
  comptes: readonly Compte[];
  raisonVerrouillage: string;
  onConnecte: (compte: Compte) => void;
}

export function EcranConnexion({ comptes, raisonVerrouillage, onConnecte }: Props) {
  const [choix, setChoix] = useState(() => (comptes.length ? choixComptes(comptes) : null));
  const [identifiant, setIdentifiant] = useState(choix?.initial ?? '');
  const [pin, setPin] = useState('');
  const [erreur, setErreur] = useState('');
  const [verification, setVerification] = useState(false);
  const refPin = useRef<HTMLInputElement>(null);
  const refNom = useRef<HTMLHeadingElement>(null);

  // The accounts arrive after the first draw: the form is drawn then, once.
  useEffect(() => {
    if (choix || comptes.length === 0) return;
    const c = choixComptes(comptes);
    setChoix(c);
    setIdentifiant(c.initial);
  }, [choix, comptes]);

  // Keep the name on one line: shrink from 20 px down to 14 px as needed.
  const pret = choix !== null;
  useLayoutEffect(() => {
    const el = refNom.current;
    if (!el) return;
    for (let t = 20; t >= 14; t--) {
      el.style.fontSize = `${t}px`;
      if (el.scrollWidth <= el.clientWidth) break;
    }
  }, [pret]);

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
    } catch (e) {
      // The PIN stays typed: trying again needs only the button.
      setErreur(`Vérification du code PIN impossible sur cet appareil (${texteErreur(e)}). Réessayez.`);
    } finally {
      setVerification(false);
    }
  }

  if (!choix) {
    return (
      <div className="velmor-porte">
        <p className="velmor-carte velmor-connexion" role="status">
          Chargement des comptes…
        </p>
      </div>
    );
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
