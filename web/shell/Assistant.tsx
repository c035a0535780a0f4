// First-run assistant: the owner's identifier and PIN, then the organisation profile.
import { useEffect, useState, type FormEvent } from 'react';
import { APPLICATION } from '../application';
import { ChampPin } from '../access/ChampPin';
import {
  brouillonInitial,
  ecrireBrouillonAssistant,
  effacerBrouillonAssistant,
  lireBrouillonAssistant,
  libellePays,
  PAYS,
  structureDepuisAssistant,
  validerAssistant,
  type BrouillonAssistant,
  type Structure,
} from '../profile/structure';

interface Props {
  /** Creates the owner and opens the session; rejects with a French message when it fails. */
  onTermine: (identifiant: string, pin: string, structure: Structure) => Promise<void>;
}

export function Assistant({ onTermine }: Props) {
  const [b, setB] = useState<BrouillonAssistant>(() => {
    try {
      return lireBrouillonAssistant();
    } catch {
      return brouillonInitial();
    }
  });
  const [pin, setPin] = useState('');
  const [erreur, setErreur] = useState('');
  const [enCours, setEnCours] = useState(false);

  useEffect(() => ecrireBrouillonAssistant(b), [b]);

  const maj = (champ: keyof BrouillonAssistant) => (e: { target: { value: string } }) =>
    setB((x) => ({ ...x, [champ]: e.target.value }));

  async function valider(ev: FormEvent) {
    ev.preventDefault();
    if (enCours) return;
    const v = validerAssistant(b.identifiant, pin);
    if (!v.valide) {
      setErreur(v.erreur);
      return;
    }
    setErreur('');
    setEnCours(true);
    try {
      await onTermine(b.identifiant.trim(), pin, structureDepuisAssistant(b));
      effacerBrouillonAssistant();
    } catch (e) {
      setErreur(e instanceof Error && e.message ? e.message : 'La création du compte a échoué.');
      setEnCours(false);
    }
  }

  const boutonCreer = (
    <button type="submit" className="velmor-bouton primaire" disabled={enCours}>
      Créer le compte et démarrer
    </button>
  );

  return (
    <div className="velmor-porte">
      <form className="velmor-carte velmor-assistant" onSubmit={valider} noValidate>
        <h1 className="velmor-titre-ligne">{APPLICATION.nom}</h1>
        <p className="velmor-sous-titre">Initialisation de l'appareil maître</p>
        {b.etape === 1 ? (
          <>
            <label className="velmor-champ">
              <span>Identifiant du Propriétaire *</span>
              <input type="text" autoCapitalize="none" autoComplete="username" value={b.identifiant} onChange={maj('identifiant')} />
            </label>
            <label className="velmor-champ">
              <span>Code PIN personnel (6 chiffres) *</span>
              <ChampPin valeur={pin} onChange={setPin} />
            </label>
            <label className="velmor-champ">
              <span>Pays et devise (CFA / RDC hors ligne) *</span>
              <select value={b.paysCode} onChange={maj('paysCode')}>
                {PAYS.map((p) => (
                  <option key={p.code} value={p.code}>
                    {libellePays(p)}
                  </option>
                ))}
              </select>
            </label>
          </>
        ) : (
          <>
            <div className="velmor-ligne-champs">
              <label className="velmor-champ" style={{ flexBasis: '65%' }}>
                <span>Nom de votre structure</span>
                <input type="text" value={b.nomOrganisme} onChange={maj('nomOrganisme')} />
              </label>
              <label className="velmor-champ" style={{ flexBasis: '35%' }}>
                <span>Ville de signature</span>
                <input type="text" value={b.villeSignature} onChange={maj('villeSignature')} />
              </label>
            </div>
            <div className="velmor-ligne-champs">
              <label className="velmor-champ" style={{ flexBasis: '60%' }}>
                <span>Nom complet du signataire</span>
                <input type="text" value={b.signataireNom} onChange={maj('signataireNom')} />
              </label>
              <label className="velmor-champ" style={{ flexBasis: '40%' }}>
                <span>Fonction du signataire</span>
                <input type="text" value={b.signataireFonction} onChange={maj('signataireFonction')} />
              </label>
            </div>
          </>
        )}
        {erreur && (
          <p className="velmor-erreur" role="alert">
            {erreur}
          </p>
        )}
        <div className="velmor-actions">
          {b.etape === 1 ? (
            <button type="button" className="velmor-bouton" onClick={() => setB((x) => ({ ...x, etape: 2 }))}>
              Configurer ma structure
            </button>
          ) : (
            <button type="button" className="velmor-bouton" onClick={() => setB((x) => ({ ...x, etape: 1 }))}>
              Précédent
            </button>
          )}
          {boutonCreer}
        </div>
      </form>
    </div>
  );
}
