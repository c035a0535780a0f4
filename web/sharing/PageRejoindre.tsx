// The join page of a phone: an invitation code, or a direct sign-in, then the credentials' digests
// computed here (600000 PBKDF2 rounds each: the button says so while they run).
import { useState, type FormEvent } from 'react';
import { APPLICATION } from '../application';
import { ChampPin } from '../access/ChampPin';
import { estPinValide, filtrerPin } from '../access/comptes';
import { etiquetteAppareil, type ReponseApi } from './apiEquipe';
import type { ClientEquipe } from './clientEquipe';
import type { OperationFile } from './fileHorsLigne';
import { OperationsEnAttente } from './OperationsEnAttente';
import './rejoindre.css';
import { chaine } from '../json';

interface Props {
  /** Organisation name announced by the principal; empty when none. */
  nomStructure: string;
  /** The invitation code of the address. */
  codeInvitation: string;
  messageInitial: string;
  client: Pick<ClientEquipe, 'rejoindreParCode' | 'demanderSel' | 'connecterCollaborateur'>;
  /** Receives the sign-in answer (token, account, profile) and the invitation code it spent, if any. */
  surConnecte: (reponse: ReponseApi, codeUtilise: string) => void;
  etiquette?: string;
  /** The whole offline queue of this phone, whichever account made it. */
  file?: readonly OperationFile[];
  onAbandonner?: (auteur: string) => void;
  /** The account last signed in here: the sign-in form opens for it. */
  identifiantInitial?: string;
  /** The invitation code spent by that sign-in: not offered again. */
  codeUtilise?: string;
}

type Onglet = 'code' | 'connexion';

interface Saisie {
  pin: string;
  motDePasse: string;
  nouveauMdp: string;
  confirmationMdp: string;
  nouveauPin: string;
  confirmationPin: string;
}

/** The first-access checks, in their order; empty when the new credentials are acceptable. */
function refusPremierAcces(s: Saisie, aMotDePasse: boolean): string {
  if (s.nouveauMdp.length < 6) return 'Votre nouveau mot de passe personnel doit contenir au moins 6 caractères.';
  if (s.confirmationMdp !== s.nouveauMdp) return 'La confirmation du nouveau mot de passe ne correspond pas.';
  if (aMotDePasse && s.nouveauMdp === s.motDePasse) return 'Choisissez un mot de passe différent du mot de passe initial.';
  if (!estPinValide(s.nouveauPin)) return 'Votre nouveau PIN personnel doit comporter exactement 6 chiffres.';
  if (s.confirmationPin !== s.nouveauPin) return 'La confirmation du nouveau PIN ne correspond pas.';
  if (s.nouveauPin === s.pin) return 'Choisissez un PIN personnel différent du PIN initial.';
  return '';
}


/** The status line and the error line of the join page and the lock. */
export function AvisPorte({ info, erreur }: { info: string; erreur: string }) {
  return (
    <>
      {info && (
        <p className="velmor-rejoindre-info" role="status">
          {info}
        </p>
      )}
      {erreur && (
        <p className="velmor-erreur" role="alert">
          {erreur}
        </p>
      )}
    </>
  );
}

export function PageRejoindre({
  nomStructure,
  codeInvitation,
  messageInitial,
  client,
  surConnecte,
  etiquette = etiquetteAppareil(navigator.userAgent),
  file = [],
  onAbandonner,
  identifiantInitial = '',
  codeUtilise = '',
}: Props) {
  const [onglet, setOnglet] = useState<Onglet>(identifiantInitial ? 'connexion' : 'code');
  // The address keeps the invitation it was opened with: once spent, it would only be refused.
  const codeAdresse = filtrerPin(codeInvitation);
  const [code, setCode] = useState(codeAdresse === codeUtilise ? '' : codeAdresse);
  const [erreur, setErreur] = useState(messageInitial);
  const [info, setInfo] = useState('');
  const [attente, setAttente] = useState(false);
  const [identifiant, setIdentifiant] = useState(identifiantInitial);
  const [nom, setNom] = useState('');
  /** Null until known: a direct sign-in asks the server first. */
  const [sel, setSel] = useState<string | null>(null);
  const [aMotDePasse, setAMotDePasse] = useState(true);
  const [premierAcces, setPremierAcces] = useState(false);
  const [codeValide, setCodeValide] = useState('');
  const [saisie, setSaisie] = useState<Saisie>({ pin: '', motDePasse: '', nouveauMdp: '', confirmationMdp: '', nouveauPin: '', confirmationPin: '' });
  const changer = (cle: keyof Saisie) => (v: string) => setSaisie((s) => ({ ...s, [cle]: v }));

  function choisir(o: Onglet) {
    if (o === 'connexion') {
      setSel(null);
      setCodeValide('');
      setPremierAcces(false);
      setAMotDePasse(true);
    }
    setErreur('');
    setOnglet(o);
  }

  async function validerCode(ev: FormEvent) {
    ev.preventDefault();
    if (attente) return;
    setErreur('');
    setInfo('');
    if (!/^[0-9]{6}$/.test(code)) return setErreur("Saisissez le code d'invitation à 6 chiffres fourni par le Propriétaire.");
    setAttente(true);
    try {
      const r = await client.rejoindreParCode(code, etiquette);
      if (r.ok !== true || !chaine(r.identifiant) || !chaine(r.sel_hex)) {
        setErreur(chaine(r.erreur) || "Code d'invitation refusé par l'appareil maître.");
        return;
      }
      const nomAffiche = chaine(r.nom_complet) || chaine(r.identifiant);
      const premier = r.premier_acces === true;
      setIdentifiant(chaine(r.identifiant));
      setNom(nomAffiche);
      setSel(chaine(r.sel_hex));
      setAMotDePasse(r.a_mot_de_passe === true);
      setPremierAcces(premier);
      setCodeValide(code);
      setInfo(
        premier
          ? `Invitation validée pour ${nomAffiche}. Connectez-vous et personnalisez immédiatement votre mot de passe et votre PIN.`
          : `Invitation validée pour ${nomAffiche}. Saisissez vos identifiants.`,
      );
      setOnglet('connexion');
    } catch {
      setErreur("Impossible de joindre l'appareil maître sur le réseau Wi-Fi local.");
    } finally {
      setAttente(false);
    }
  }

  async function seConnecter(ev: FormEvent) {
    ev.preventDefault();
    if (attente) return;
    setErreur('');
    const id = identifiant.trim().toLowerCase();
    if (!id) return setErreur('Saisissez votre identifiant collaborateur.');
    if (!estPinValide(saisie.pin)) return setErreur('Saisissez votre code PIN à 6 chiffres.');
    setAttente(true);
    try {
      let selConnu = sel;
      let mdp = aMotDePasse;
      let premier = premierAcces;
      if (selConnu === null) {
        const r = await client.demanderSel(id);
        if (r.ok !== true || !chaine(r.sel_hex)) return setErreur(chaine(r.erreur) || "Compte collaborateur introuvable sur l'appareil maître.");
        selConnu = chaine(r.sel_hex);
        mdp = r.a_mot_de_passe === true;
        premier = r.premier_acces === true;
        setSel(selConnu);
        setAMotDePasse(mdp);
        setPremierAcces(premier);
        if (premier && (!saisie.nouveauMdp || !saisie.nouveauPin))
          return setInfo('Premier accès détecté : définissez votre nouveau mot de passe personnel et votre nouveau PIN à 6 chiffres ci-dessous.');
      }
      if (mdp && !saisie.motDePasse) return setErreur('Saisissez votre mot de passe.');
      const refus = premier ? refusPremierAcces(saisie, mdp) : '';
      if (refus) return setErreur(refus);
      const r = await client.connecterCollaborateur({
        identifiant: id,
        sel: selConnu,
        pin: saisie.pin,
        motDePasse: mdp ? saisie.motDePasse : '',
        codeInvite: codeValide,
        nouveauPin: premier ? saisie.nouveauPin : '',
        nouveauMotDePasse: premier ? saisie.nouveauMdp : '',
        etiquette,
      });
      if (r.ok !== true || !chaine(r.token) || !r.compte) return setErreur(chaine(r.erreur) || "Connexion refusée par l'appareil maître.");
      surConnecte(r, codeValide);
    } catch {
      setErreur("Erreur de communication avec l'appareil maître sur le Wi-Fi local.");
    } finally {
      setAttente(false);
    }
  }

  const champMdp = (libelle: string, cle: keyof Saisie, autoComplete: string) => (
    <label className="velmor-champ">
      <span>{libelle}</span>
      <input type="password" autoComplete={autoComplete} value={saisie[cle]} onChange={(e) => changer(cle)(e.target.value)} />
    </label>
  );
  const champPin = (libelle: string, cle: keyof Saisie) => (
    <label className="velmor-champ">
      <span>{libelle}</span>
      <ChampPin placeholder="••••••" valeur={saisie[cle]} onChange={changer(cle)} />
    </label>
  );

  return (
    <div className="velmor-porte">
      <div className="velmor-carte velmor-rejoindre">
        <h1>{onglet === 'code' ? "Rejoindre l'équipe" : 'Connexion collaborateur'}</h1>
        <p className="velmor-sous-titre">
          {APPLICATION.nom} · {nomStructure || "Réseau Wi-Fi local de l'équipe"}
        </p>
        <div className="velmor-rejoindre-onglets" role="tablist">
          <button type="button" role="tab" aria-selected={onglet === 'code'} onClick={() => choisir('code')}>
            Code d'invitation (15 min)
          </button>
          <button type="button" role="tab" aria-selected={onglet === 'connexion'} onClick={() => choisir('connexion')}>
            Connexion directe
          </button>
        </div>
        <AvisPorte info={info} erreur={erreur} />
        <OperationsEnAttente file={file} onAbandonner={onAbandonner} />

        {onglet === 'code' ? (
          <form onSubmit={validerCode} noValidate>
            <p>Saisissez le code d'invitation à 6 chiffres (valable 15 minutes) communiqué par le Propriétaire de l'appareil maître.</p>
            <label className="velmor-champ">
              <span>Code d'invitation à 6 chiffres *</span>
              <input type="text" inputMode="numeric" pattern="[0-9]*" autoComplete="one-time-code" placeholder="000000" value={code} onChange={(e) => setCode(filtrerPin(e.target.value))} />
            </label>
            <button type="submit" className="velmor-bouton primaire large" disabled={attente}>
              {attente ? 'Vérification en cours...' : "Valider le code d'invitation"}
            </button>
          </form>
        ) : (
          <form onSubmit={seConnecter} noValidate aria-busy={attente}>
            {nom && <p>Collaborateur : {nom}</p>}
            <label className="velmor-champ">
              <span>Identifiant collaborateur *</span>
              <input
                type="text"
                autoComplete="username"
                autoCapitalize="none"
                readOnly={codeValide !== ''}
                value={identifiant}
                onChange={(e) => {
                  setIdentifiant(e.target.value);
                  setSel(null);
                }}
              />
            </label>
            {aMotDePasse && champMdp(premierAcces ? 'Mot de passe initial (remis par le Propriétaire) *' : 'Mot de passe personnel *', 'motDePasse', 'current-password')}
            {champPin(premierAcces ? 'Code PIN initial à 6 chiffres *' : 'Code PIN personnel à 6 chiffres *', 'pin')}
            {premierAcces && (
              <fieldset className="velmor-rejoindre-premier">
                <legend>Premier accès — Personnalisation obligatoire</legend>
                {champMdp('Nouveau mot de passe personnel (6+ car.) *', 'nouveauMdp', 'new-password')}
                {champMdp('Confirmer le nouveau mot de passe *', 'confirmationMdp', 'new-password')}
                {champPin('Nouveau PIN (6 chiffres) *', 'nouveauPin')}
                {champPin('Confirmer le nouveau PIN *', 'confirmationPin')}
              </fieldset>
            )}
            <button type="submit" className="velmor-bouton primaire large" disabled={attente}>
              {attente ? 'Authentification sécurisée...' : premierAcces ? "Enregistrer mes accès et ouvrir l'application" : "Se connecter à l'équipe"}
            </button>
          </form>
        )}
      </div>
    </div>
  );
}
