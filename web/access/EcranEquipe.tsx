// Team screen: collaborator accounts (ComptesEquipe), their 15-minute invitations
// (InvitationsEquipe), and revocation; this screen holds what both share.
import { useEffect, useState, type ReactNode } from 'react';
import { texteErreur } from '../texte';
import { NouveauCollaborateur, TableComptes } from './ComptesEquipe';
import { lireComptes, type Compte } from './comptes';
import { InvitationCourante, InvitationsRecentes, VerifierCode } from './InvitationsEquipe';
import { ajouterInvitation, annulerInvitationsDe, creerInvitation, modifierInvitations, type Invitation } from './invitations';
import { useActionEquipe } from './useActionEquipe';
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

export function EcranEquipe(p: EcranEquipeProps) {
  const { message, setMessage, enCours, action } = useActionEquipe();
  const [wifi, setWifi] = useState('Wi-Fi Équipe');

  const recharger = async () => p.onComptes(await lireComptes());
  useEffect(() => {
    recharger().catch((e) => setMessage(`Lecture des comptes impossible : ${texteErreur(e)}`));
  }, []);

  const base = p.urlServeur || window.location.origin;

  async function inviter(c: Compte, telephone: string): Promise<Invitation> {
    const inv = creerInvitation(c, telephone, base, p.invitations);
    const liste = await modifierInvitations((l) => ajouterInvitation(l, inv), p.invitations);
    p.onInvitations(liste, inv);
    return inv;
  }

  const annulerInvitations = async (c: Compte) =>
    p.onInvitations(await modifierInvitations((l) => annulerInvitationsDe(l, c.id), p.invitations));

  const apresChangement = async () => {
    await recharger();
    p.onEquipeModifiee?.();
  };

  const comptes = { proprietaire: p.compte.identifiant, enCours, action, inviter, apresChangement };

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
      <NouveauCollaborateur {...comptes} telephone={p.telephoneInitial} onTelephone={p.onTelephone} wifi={wifi} onWifi={setWifi} />
      <InvitationCourante
        invitation={p.invitationCourante}
        invitations={p.invitations}
        urlServeur={p.urlServeur}
        wifi={wifi}
        signataire={p.compte.nom_complet}
        signaler={setMessage}
      />
      <VerifierCode invitations={p.invitations} onInvitations={p.onInvitations} onEquipeModifiee={p.onEquipeModifiee} enCours={enCours} action={action} />
      <TableComptes {...comptes} comptes={p.comptes} annulerInvitations={annulerInvitations} onEquipeModifiee={p.onEquipeModifiee} />
      <InvitationsRecentes invitations={p.invitations} />
      {p.synchronisation}
    </section>
  );
}
