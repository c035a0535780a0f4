// Team screen: collaborator accounts, their 15-minute invitations (code, link, QR code, WhatsApp
// message), the check of a code by hand, and revocation.
import { BoutonConfirme } from './BoutonConfirme';
import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { APPLICATION } from '../application';
import { ouvrirWhatsApp } from '../documents/whatsapp';
import { copierTexte } from '../platform/pressePapiers';
import { journaliser } from '../store/journal';
import { texteErreur } from '../texte';
import { ChampPin } from './ChampPin';
import { basculerActifCompte, creerCompteCollaborateur, filtrerPin, libelleRole, lireComptes, type Compte } from './comptes';
import {
  ajouterInvitation,
  annulerInvitationsDe,
  creerInvitation,
  destinataireInvitation,
  modifierInvitations,
  heureLocale,
  libelleStatutInvitation,
  lienInvitation,
  messageInvitationWhatsApp,
  validerCodeManuel,
  type Invitation,
} from './invitations';
import { creerQrCode } from './qr';
import './equipe.css';

export interface EcranEquipeProps {
  /** The signed-in owner: journal entries and the message's signature. */
  compte: Compte;
  comptes: readonly Compte[];
  invitations: readonly Invitation[];
  invitationCourante: Invitation | null;
  telephoneInitial: string;
  /** The sharing server's base address while it runs. */
  urlServeur: string | null;
  onComptes: (comptes: Compte[]) => void;
  onInvitations: (liste: Invitation[], courante?: Invitation) => void;
  onTelephone: (telephone: string) => void;
  /** Told after every change the phones must learn (accounts, invitations). */
  onEquipeModifiee?: () => void;
  /** The sharing card, above the rest; it reports through the screen's message line. */
  partage?: (signaler: (message: string) => void) => ReactNode;
  /** The sync package commands, at the end. */
  synchronisation?: ReactNode;
}

const ROLES: readonly [string, string][] = [
  ['gestionnaire', 'Gestionnaire (écriture + suppression + audit)'],
  ['operateur', 'Opérateur (saisie, sans suppression)'],
  ['lecteur', 'Lecteur (consultation seule)'],
];

// While sharing is off the link points to 127.0.0.1, which no phone can reach.
const NOTE_LIEN_LOCAL = 'Démarrez le partage Wi-Fi pour que ce lien fonctionne sur un téléphone';
const MESSAGE_SANS_NUMERO =
  ' Aucun numéro WhatsApp enregistré pour ce collaborateur : choisissez vous-même le contact dans WhatsApp.';

export function EcranEquipe(p: EcranEquipeProps) {
  const [nomComplet, setNomComplet] = useState('');
  const [identifiant, setIdentifiant] = useState('');
  const [motDePasse, setMotDePasse] = useState('');
  const [pin, setPin] = useState('');
  const [role, setRole] = useState('operateur');
  const [wifi, setWifi] = useState('Wi-Fi Équipe');
  const [code, setCode] = useState('');
  const [message, setMessage] = useState('');
  const [enCours, setEnCours] = useState(false);
  // Two quick clicks land before the re-render that disables the buttons.
  const occupe = useRef(false);

  const recharger = async () => p.onComptes(await lireComptes());
  useEffect(() => {
    recharger().catch((e) => setMessage(`Lecture des comptes impossible : ${texteErreur(e)}`));
  }, []);

  const base = p.urlServeur || window.location.origin;

  async function action(travail: () => Promise<string | void>) {
    if (occupe.current) return;
    occupe.current = true;
    setEnCours(true);
    try {
      const m = await travail();
      if (m) setMessage(m);
    } catch (e) {
      setMessage(`Action impossible : ${texteErreur(e)}`);
    } finally {
      occupe.current = false;
      setEnCours(false);
    }
  }

  async function publierInvitation(inv: Invitation) {
    const liste = await modifierInvitations((l) => ajouterInvitation(l, inv), p.invitations);
    p.onInvitations(liste, inv);
  }

  const creer = () =>
    action(async () => {
      const r = await creerCompteCollaborateur(nomComplet, identifiant, motDePasse, pin, role, p.telephoneInitial, p.compte.identifiant);
      if (!r.ok) return r.message;
      const inv = creerInvitation(r.compte, p.telephoneInitial.trim(), base, p.invitations);
      await publierInvitation(inv);
      setNomComplet('');
      setIdentifiant('');
      setMotDePasse('');
      setPin('');
      await recharger();
      p.onEquipeModifiee?.();
      return `Collaborateur créé (premier accès protégé). Invitation ${inv.code} valable 15 minutes prête.`;
    });

  const inviter = (c: Compte) =>
    action(async () => {
      const inv = creerInvitation(c, c.telephone_whatsapp ?? '', base, p.invitations);
      await publierInvitation(inv);
      p.onEquipeModifiee?.();
      return `Nouvelle invitation 15 minutes générée pour ${c.nom_complet} : code ${inv.code}.`;
    });

  const basculer = (c: Compte) =>
    action(async () => {
      const r = await basculerActifCompte(c, p.compte.identifiant);
      if (!r) return;
      if (!r.compte.actif) p.onInvitations(await modifierInvitations((l) => annulerInvitationsDe(l, c.id), p.invitations));
      await recharger();
      p.onEquipeModifiee?.();
      return r.message;
    });

  const valider = () =>
    action(async () => {
      let r: ReturnType<typeof validerCodeManuel> | undefined;
      const liste = await modifierInvitations((l) => {
        r = validerCodeManuel(l, code);
        return r.ok ? r.liste : null;
      }, p.invitations);
      if (!r?.ok) return r?.message;
      p.onInvitations(liste);
      await journaliser(r.invitation.identifiant, 'INVITATION_VALIDEE', r.invitation.code, '15min_ok');
      setCode('');
      p.onEquipeModifiee?.();
      return r.message;
    });

  // The invitation shown is read in the stored list: once cancelled (its collaborator revoked), it goes.
  const courante =
    p.invitationCourante && p.invitations.find((i) => i.code === p.invitationCourante!.code)?.statut !== 'annulee'
      ? p.invitationCourante
      : null;
  // A server started after the invitation gives the phones a reachable address.
  const lien = courante ? (p.urlServeur ? lienInvitation(p.urlServeur, courante.code) : courante.lien_local) : '';
  const texteWhatsApp = courante
    ? messageInvitationWhatsApp(APPLICATION.nom, { ...courante, lien_local: lien }, wifi, p.compte.nom_complet)
    : '';
  const qr = useMemo(() => (lien ? creerQrCode(lien, 200) : null), [lien]);

  const copier = async (texte: string, reussite: string) => {
    setMessage((await copierTexte(texte)) ? reussite : 'Copie impossible : sélectionnez le texte et copiez-le à la main.');
  };

  const envoyer = async () => {
    if (!courante) return;
    const numero = destinataireInvitation(courante.telephone_whatsapp);
    const r = await ouvrirWhatsApp(texteWhatsApp, numero);
    setMessage(numero ? r.message : r.message + MESSAGE_SANS_NUMERO);
  };

  return (
    <section className="velmor-equipe">
      {p.partage?.(setMessage)}
      {message && (
        <div className="velmor-carte velmor-message" role="status">
          <span>{message}</span>
          <button type="button" className="velmor-bouton discret" onClick={() => setMessage('')}>
            Fermer
          </button>
        </div>
      )}

      <form
        className="velmor-carte velmor-section"
        noValidate
        onSubmit={(e) => {
          e.preventDefault();
          void creer();
        }}
      >
        <h2>Créer un collaborateur &amp; générer son invitation (15 min)</h2>
        <div className="velmor-grille-champs">
          <label className="velmor-champ">
            <span>Nom complet *</span>
            <input type="text" autoComplete="off" value={nomComplet} onChange={(e) => setNomComplet(e.target.value)} />
          </label>
          <label className="velmor-champ">
            <span>Identifiant *</span>
            <input type="text" autoComplete="off" autoCapitalize="none" value={identifiant} onChange={(e) => setIdentifiant(e.target.value)} />
          </label>
          <label className="velmor-champ">
            <span>Mot de passe *</span>
            <input
              type="password"
              autoComplete="new-password"
              placeholder="6 caractères min."
              value={motDePasse}
              onChange={(e) => setMotDePasse(e.target.value)}
            />
          </label>
          <label className="velmor-champ">
            <span>PIN (6 chiffres) *</span>
            <ChampPin valeur={pin} onChange={setPin} autoComplete="new-password" />
          </label>
          <label className="velmor-champ">
            <span>Rôle</span>
            <select value={role} onChange={(e) => setRole(e.target.value)}>
              {ROLES.map(([v, l]) => (
                <option key={v} value={v}>
                  {l}
                </option>
              ))}
            </select>
          </label>
          <label className="velmor-champ">
            <span>N° WhatsApp</span>
            <input type="tel" inputMode="tel" autoComplete="off" value={p.telephoneInitial} onChange={(e) => p.onTelephone(e.target.value)} />
          </label>
          <label className="velmor-champ">
            <span>Nom Wi-Fi</span>
            <input type="text" autoComplete="off" value={wifi} onChange={(e) => setWifi(e.target.value)} />
          </label>
        </div>
        <div className="velmor-actions">
          <button type="submit" className="velmor-bouton primaire" disabled={enCours}>
            Créer collaborateur &amp; invitation 15 min
          </button>
        </div>
      </form>

      {courante && (
        <div className="velmor-carte velmor-section velmor-invitation">
          <div className="velmor-invitation-texte">
            <p>
              Code d'invitation 15 minutes : <strong className="velmor-code-invitation">{courante.code}</strong>
            </p>
            <p>
              Lien exact : <code className="velmor-lien-invitation">{lien}</code>
            </p>
            {!p.urlServeur && <p className="velmor-note-lien">{NOTE_LIEN_LOCAL}</p>}
            <pre className="velmor-message-invitation">{texteWhatsApp}</pre>
            <div className="velmor-actions">
              <button type="button" className="velmor-bouton" onClick={() => void copier(lien, "Lien d'invitation exact copié dans le presse-papiers.")}>
                Copier le lien
              </button>
              <button type="button" className="velmor-bouton" onClick={() => void copier(texteWhatsApp, "Message d'invitation copié dans le presse-papiers.")}>
                Copier l'invitation
              </button>
              <button type="button" className="velmor-bouton primaire" onClick={() => void envoyer()}>
                Envoyer sur WhatsApp
              </button>
            </div>
          </div>
          <figure className="velmor-qr">
            {qr?.ok ? (
              <img src={qr.uri} width={176} height={176} alt={`QR Code invitation ${courante.code}`} />
            ) : (
              <p role="alert">{qr?.message}</p>
            )}
            <figcaption>Scanner pour rejoindre</figcaption>
          </figure>
        </div>
      )}

      <form
        className="velmor-carte velmor-section"
        noValidate
        onSubmit={(e) => {
          e.preventDefault();
          void valider();
        }}
      >
        <h2>Vérifier un code d'invitation (15 minutes)</h2>
        <div className="velmor-ligne-champs">
          <label className="velmor-champ">
            <input
              aria-label="Code d'invitation"
              type="text"
              inputMode="numeric"
              autoComplete="one-time-code"
              maxLength={6}
              placeholder="Code à 6 chiffres"
              value={code}
              onChange={(e) => setCode(filtrerPin(e.target.value))}
            />
          </label>
          <button type="submit" className="velmor-bouton" disabled={enCours}>
            Valider l'invitation
          </button>
        </div>
      </form>

      <div className="velmor-carte velmor-section">
        <div className="velmor-table-defilante">
          <table className="velmor-table velmor-table-equipe">
            <thead>
              <tr>
                <th>Identifiant</th>
                <th>Nom</th>
                <th>Rôle</th>
                <th>Premier accès</th>
                <th>Statut</th>
                <th>Actions</th>
              </tr>
            </thead>
            <tbody>
              {p.comptes.map((c) => {
                const maitre = c.role === 'proprietaire';
                return (
                  <tr key={c.id}>
                    <td>{c.identifiant}</td>
                    <td>{c.nom_complet}</td>
                    <td>{libelleRole(c.role)}</td>
                    <td>
                      {maitre ? '—' : <span className={`velmor-pastille ${c.premier_acces ? 'orange' : 'vert'}`}>{c.premier_acces ? 'À personnaliser' : 'Personnalisé'}</span>}
                    </td>
                    <td>
                      <span className={`velmor-pastille ${c.actif ? 'vert' : 'rouge'}`}>{c.actif ? 'Actif' : 'Révoqué'}</span>
                    </td>
                    <td>
                      {maitre ? (
                        'Maître'
                      ) : (
                        <div className="velmor-actions">
                          {c.actif && (
                            <button type="button" className="velmor-bouton" disabled={enCours} onClick={() => void inviter(c)}>
                              Inviter (15 min)
                            </button>
                          )}
                          {c.actif ? (
                            <BoutonConfirme libelle="Révoquer" question={`Révoquer l'accès de ${c.identifiant} ?`} disabled={enCours} onConfirmer={() => void basculer(c)} />
                          ) : (
                            <button type="button" className="velmor-bouton" disabled={enCours} onClick={() => void basculer(c)}>
                              Réactiver
                            </button>
                          )}
                        </div>
                      )}
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </div>
      </div>
      {p.invitations.length > 0 && (
        <div className="velmor-carte velmor-section">
          <h2>Invitations récentes</h2>
          <div className="velmor-table-defilante">
            <table className="velmor-table velmor-table-equipe">
              <thead>
                <tr>
                  <th>Code</th>
                  <th>Collaborateur</th>
                  <th>Valable jusqu'à</th>
                  <th>Statut</th>
                </tr>
              </thead>
              <tbody>
                {p.invitations.map((inv, i) => (
                  <tr key={`${inv.code}-${inv.cree_le}-${i}`}>
                    <td>{inv.code}</td>
                    <td>{`${inv.nom_complet} (${inv.identifiant})`}</td>
                    <td>{heureLocale(inv.expire_le)}</td>
                    <td>{libelleStatutInvitation(inv)}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        </div>
      )}
      {p.synchronisation}
    </section>
  );
}
