// The team's accounts: the form that creates a collaborator (with a first invitation) and the
// table of accounts with their invitation, revocation and reactivation buttons.
import { useState } from 'react';
import { BoutonConfirme } from './BoutonConfirme';
import { ChampPin } from './ChampPin';
import { basculerActifCompte, creerCompteCollaborateur, libelleRole, type Compte } from './comptes';
import type { Invitation } from './invitations';
import type { LancerAction } from './useActionEquipe';

const ROLES: readonly [string, string][] = [
  ['gestionnaire', 'Gestionnaire (écriture + suppression + audit)'],
  ['operateur', 'Opérateur (saisie, sans suppression)'],
  ['lecteur', 'Lecteur (consultation seule)'],
];

interface ActionsComptes {
  /** The signed-in owner's identifier, written in the journal. */
  proprietaire: string;
  enCours: boolean;
  action: LancerAction;
  /** Creates and stores a 15-minute invitation for the account. */
  inviter: (compte: Compte, telephone: string) => Promise<Invitation>;
  /** Reloads the accounts and tells the phones. */
  apresChangement: () => Promise<void>;
}

export interface NouveauCollaborateurProps extends ActionsComptes {
  telephone: string;
  onTelephone: (telephone: string) => void;
  /** The Wi-Fi name the invitation message gives. */
  wifi: string;
  onWifi: (wifi: string) => void;
}

export function NouveauCollaborateur(p: NouveauCollaborateurProps) {
  const [nomComplet, setNomComplet] = useState('');
  const [identifiant, setIdentifiant] = useState('');
  const [motDePasse, setMotDePasse] = useState('');
  const [pin, setPin] = useState('');
  const [role, setRole] = useState('operateur');

  const creer = () =>
    p.action(async () => {
      const r = await creerCompteCollaborateur(nomComplet, identifiant, motDePasse, pin, role, p.telephone, p.proprietaire);
      if (!r.ok) return r.message;
      const inv = await p.inviter(r.compte, p.telephone.trim());
      setNomComplet('');
      setIdentifiant('');
      setMotDePasse('');
      setPin('');
      await p.apresChangement();
      return `Collaborateur créé (premier accès protégé). Invitation ${inv.code} valable 15 minutes prête.`;
    });

  return (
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
          <input type="tel" inputMode="tel" autoComplete="off" value={p.telephone} onChange={(e) => p.onTelephone(e.target.value)} />
        </label>
        <label className="velmor-champ">
          <span>Nom Wi-Fi</span>
          <input type="text" autoComplete="off" value={p.wifi} onChange={(e) => p.onWifi(e.target.value)} />
        </label>
      </div>
      <div className="velmor-actions">
        <button type="submit" className="velmor-bouton primaire" disabled={p.enCours}>
          Créer collaborateur &amp; invitation 15 min
        </button>
      </div>
    </form>
  );
}

export interface TableComptesProps extends ActionsComptes {
  comptes: readonly Compte[];
  /** Cancels the revoked account's pending invitations. */
  annulerInvitations: (compte: Compte) => Promise<void>;
  onEquipeModifiee?: () => void;
}

export function TableComptes(p: TableComptesProps) {
  const inviter = (c: Compte) =>
    p.action(async () => {
      const inv = await p.inviter(c, c.telephone_whatsapp ?? '');
      p.onEquipeModifiee?.();
      return `Nouvelle invitation 15 minutes générée pour ${c.nom_complet} : code ${inv.code}.`;
    });

  const basculer = (c: Compte) =>
    p.action(async () => {
      const r = await basculerActifCompte(c, p.proprietaire);
      if (!r) return;
      if (!r.compte.actif) await p.annulerInvitations(c);
      await p.apresChangement();
      return r.message;
    });

  return (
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
                          <button type="button" className="velmor-bouton" disabled={p.enCours} onClick={() => void inviter(c)}>
                            Inviter (15 min)
                          </button>
                        )}
                        {c.actif ? (
                          <BoutonConfirme libelle="Révoquer" question={`Révoquer l'accès de ${c.identifiant} ?`} disabled={p.enCours} onConfirmer={() => void basculer(c)} />
                        ) : (
                          <button type="button" className="velmor-bouton" disabled={p.enCours} onClick={() => void basculer(c)}>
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
  );
}
