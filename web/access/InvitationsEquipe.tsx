// The team's invitations: the current one (code, link, QR code, WhatsApp message), the check of a
// code by hand and the recent ones.
import { useMemo, useState } from 'react';
import { APPLICATION } from '../application';
import { ouvrirWhatsApp } from '../documents/whatsapp';
import { copierTexte } from '../platform/pressePapiers';
import { journaliser } from '../store/journal';
import { filtrerPin } from './comptes';
import {
  destinataireInvitation,
  heureLocale,
  libelleStatutInvitation,
  lienInvitation,
  messageInvitationWhatsApp,
  modifierInvitations,
  validerCodeManuel,
  type Invitation,
} from './invitations';
import { creerQrCode } from './qr';
import type { LancerAction } from './useActionEquipe';

// While sharing is off the link points to 127.0.0.1, which no phone can reach.
const NOTE_LIEN_LOCAL = 'Démarrez le partage Wi-Fi pour que ce lien fonctionne sur un téléphone';
const MESSAGE_SANS_NUMERO =
  ' Aucun numéro WhatsApp enregistré pour ce collaborateur : choisissez vous-même le contact dans WhatsApp.';

export interface InvitationCouranteProps {
  invitation: Invitation | null;
  invitations: readonly Invitation[];
  /** The sharing server's base address while it runs. */
  urlServeur: string | null;
  wifi: string;
  /** Who signs the WhatsApp message. */
  signataire: string;
  signaler: (message: string) => void;
}

export function InvitationCourante(p: InvitationCouranteProps) {
  // The invitation shown is read in the stored list: once cancelled (its collaborator revoked), it goes.
  const courante =
    p.invitation && p.invitations.find((i) => i.code === p.invitation!.code)?.statut !== 'annulee' ? p.invitation : null;
  // A server started after the invitation gives the phones a reachable address.
  const lien = courante ? (p.urlServeur ? lienInvitation(p.urlServeur, courante.code) : courante.lien_local) : '';
  const texteWhatsApp = courante
    ? messageInvitationWhatsApp(APPLICATION.nom, { ...courante, lien_local: lien }, p.wifi, p.signataire)
    : '';
  const qr = useMemo(() => (lien ? creerQrCode(lien, 200) : null), [lien]);

  if (!courante) return null;

  const copier = async (texte: string, reussite: string) => {
    p.signaler((await copierTexte(texte)) ? reussite : 'Copie impossible : sélectionnez le texte et copiez-le à la main.');
  };

  const envoyer = async () => {
    const numero = destinataireInvitation(courante.telephone_whatsapp);
    const r = await ouvrirWhatsApp(texteWhatsApp, numero);
    p.signaler(numero ? r.message : r.message + MESSAGE_SANS_NUMERO);
  };

  return (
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
  );
}

export interface VerifierCodeProps {
  invitations: readonly Invitation[];
  onInvitations: (liste: Invitation[]) => void;
  onEquipeModifiee?: () => void;
  enCours: boolean;
  action: LancerAction;
}

export function VerifierCode(p: VerifierCodeProps) {
  const [code, setCode] = useState('');

  const valider = () =>
    p.action(async () => {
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

  return (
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
        <button type="submit" className="velmor-bouton" disabled={p.enCours}>
          Valider l'invitation
        </button>
      </div>
    </form>
  );
}

export function InvitationsRecentes({ invitations }: { invitations: readonly Invitation[] }) {
  if (invitations.length === 0) return null;
  return (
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
            {invitations.map((inv, i) => (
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
  );
}
