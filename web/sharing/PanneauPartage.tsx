// The sharing card of the Équipe screen: start or stop the server, the connected devices; and the
// notice, on home too, when sharing had to leave its address or could not start again.
import { BoutonConfirme } from '../access/BoutonConfirme';
import { useMemo, useState } from 'react';
import { libelleRole } from '../access/comptes';
import { creerQrCode } from '../access/qr';
import { texteErreur, texteOuVide } from '../texte';
import { avisPortOccupe, type EtatWifi, type SessionWifi, type TentativeCode } from './hoteWifi';
import './partage.css';

export interface PanneauPartageProps {
  etat: EtatWifi;
  enCours: boolean;
  onBasculer: () => void;
  onRevoquer: (s: SessionWifi) => void;
}

const deuxChiffres = (n: number) => String(n).padStart(2, '0');

export function heureActivite(ms: unknown): string {
  if (typeof ms !== 'number' || !Number.isFinite(ms)) return '—';
  const d = new Date(ms);
  return `${deuxChiffres(d.getHours())}:${deuxChiffres(d.getMinutes())}:${deuxChiffres(d.getSeconds())}`;
}

/** Devices of the network that tried wrong invitation codes: the owner sees who is guessing. */
function TentativesCode({ tentatives }: { tentatives: TentativeCode[] }) {
  if (tentatives.length === 0) return null;
  return (
    <div className="velmor-tentatives-code">
      <h3>{`Codes d'invitation erronés sur le réseau (${tentatives.length} ${tentatives.length > 1 ? 'adresses' : 'adresse'})`}</h3>
      <p>
        Au-delà de 10 codes erronés en 10 minutes, une adresse est refusée jusqu'à la fin de ce délai ; un code juste saisi pour la
        première fois sur un autre appareil reste accepté.
      </p>
      <div className="velmor-table-defilante">
        <table className="velmor-table velmor-table-equipe">
          <thead>
            <tr>
              <th>Adresse</th>
              <th>Codes erronés</th>
              <th>Essais refusés</th>
              <th>Dernier essai</th>
            </tr>
          </thead>
          <tbody>
            {tentatives.map((t) => (
              <tr key={t.adresse}>
                <td>{t.adresse}</td>
                <td>{t.echecs}</td>
                <td>{t.refusees}</td>
                <td>{heureActivite(t.derniere_ms)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </div>
  );
}

/** Sharing moved to another port (phones must learn the new address from its QR code), or did not come back. */
export function AvisAdressePartage({ etat }: { etat: EtatWifi }) {
  const avis = avisPortOccupe(etat);
  const qr = useMemo(() => (avis ? creerQrCode(etat.url_base, 200) : null), [avis, etat.url_base]);
  if (!etat.actif && etat.echec_reprise) {
    return (
      <div className="velmor-avis-partage" role="alert">
        <p className="velmor-erreur">{etat.echec_reprise}</p>
      </div>
    );
  }
  if (!avis) return null;
  return (
    <div className="velmor-avis-partage" role="alert">
      <p>
        <strong>{avis}</strong>
      </p>
      <figure className="velmor-qr">
        {qr?.ok ? <img src={qr.uri} width={176} height={176} alt={`QR Code du partage Wi-Fi ${etat.url_base}`} /> : <p>{qr?.message}</p>}
        <figcaption>{etat.url_base}</figcaption>
      </figure>
    </div>
  );
}

export function PanneauPartage({ etat, enCours, onBasculer, onRevoquer }: PanneauPartageProps) {
  const sessions = etat.sessions as SessionWifi[];
  return (
    <div className="velmor-carte velmor-section velmor-partage">
      <h2>Partage Wi-Fi local multi-appareils</h2>
      <AvisAdressePartage etat={etat} />
      <p>
        Transformez cet appareil maître en serveur Wi-Fi local (zéro cloud). Vos collaborateurs se connectent via leur navigateur ou QR
        Code sur le même réseau Wi-Fi.
      </p>
      <div className="velmor-actions">
        <span className={`velmor-pastille ${etat.actif ? 'vert' : ''}`}>{etat.actif ? `Actif · ${etat.url_base}` : 'Serveur Wi-Fi arrêté'}</span>
        <button type="button" className={`velmor-bouton ${etat.actif ? 'destructif' : 'primaire'}`} disabled={enCours} onClick={onBasculer}>
          {etat.actif ? 'Arrêter le partage Wi-Fi' : 'Activer le partage Wi-Fi local'}
        </button>
      </div>
      {etat.actif && (
        <div className="velmor-appareils">
          <h3>{`Appareils secondaires connectés (${sessions.length})`}</h3>
          {sessions.length === 0 ? (
            <p>
              Aucun collaborateur connecté pour le moment. Créez un collaborateur ci-dessous et partagez-lui son QR Code ou son lien
              d'invitation (15 min).
            </p>
          ) : (
            <div className="velmor-table-defilante">
              <table className="velmor-table velmor-table-equipe">
                <thead>
                  <tr>
                    <th>Collaborateur</th>
                    <th>Rôle</th>
                    <th>Appareil</th>
                    <th>Dernière activité</th>
                    <th>Action</th>
                  </tr>
                </thead>
                <tbody>
                  {sessions.map((s) => (
                    <tr key={s.token}>
                      <td>{`${texteOuVide(s.nom_complet)} (${texteOuVide(s.identifiant)})`}</td>
                      <td>{libelleRole(s.role)}</td>
                      <td>{texteOuVide(s.device_label)}</td>
                      <td>{heureActivite(s.derniere_activite_ms)}</td>
                      <td>
                        <BoutonConfirme
                          libelle="Révoquer cet appareil"
                          question={`Déconnecter et révoquer l'appareil de ${texteOuVide(s.identifiant)} ?`}
                          disabled={enCours}
                          onConfirmer={() => onRevoquer(s)}
                        />
                      </td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
          )}
          <TentativesCode tentatives={etat.tentatives_code ?? []} />
        </div>
      )}
    </div>
  );
}

/** The card with its own busy state: one start, stop or revocation at a time. */
export function CartePartage({
  etat,
  onBasculer,
  onRevoquer,
  signaler,
}: {
  etat: EtatWifi;
  onBasculer: () => Promise<string>;
  onRevoquer: (s: SessionWifi) => Promise<string>;
  signaler: (message: string) => void;
}) {
  const [enCours, setEnCours] = useState(false);
  const lancer = (travail: () => Promise<string>) => {
    if (enCours) return;
    setEnCours(true);
    travail()
      .then(signaler, (e: unknown) => signaler(`Action impossible : ${texteErreur(e)}`))
      .finally(() => setEnCours(false));
  };
  return (
    <PanneauPartage
      etat={etat}
      enCours={enCours}
      onBasculer={() => lancer(onBasculer)}
      onRevoquer={(s) => lancer(() => onRevoquer(s))}
    />
  );
}
