// The title view: an on-screen rendition of a certificate or the diploma, and its PDF download.
import { useState } from 'react';
import { APPLICATION } from '../../application';
import { texteErreur } from '../../texte';
import { ActionsDialogue } from '../../ui/ActionsDialogue';
import { Dialogue } from '../../ui/Dialogue';
import { ErreurDialogue } from '../../ui/ErreurDialogue';
import { EDITEUR } from '../editeur';
import { declarationCourte, estDiplome, genererTitreFormation, type TitreFormation } from './titre';

interface Props {
  titre: TitreFormation;
  onFermer: () => void;
  /** The save's message, also shown in the training screen's message card. */
  onMessage: (message: string, ok: boolean) => void;
}

export function VueTitre({ titre, onFermer, onMessage }: Props) {
  const [enCours, setEnCours] = useState(false);
  const [message, setMessage] = useState<{ texte: string; ok: boolean } | null>(null);

  async function telecharger() {
    setEnCours(true);
    setMessage(null);
    const r = await genererTitreFormation(titre).catch((e: unknown) => ({ ok: false, message: `Génération du titre PDF impossible : ${texteErreur(e)}` }));
    const texte = r.message || 'Titre PDF généré.';
    setMessage({ texte, ok: r.ok });
    onMessage(texte, r.ok);
    setEnCours(false);
  }

  return (
    <Dialogue
      titre={estDiplome(titre) ? 'Diplôme officiel VELMOR' : 'Certificat de réussite VELMOR'}
      nom="Titre officiel VELMOR"
      onFermer={onFermer}
      className="large"
      entete={
        <button type="button" className="velmor-bouton discret" onClick={onFermer}>
          Fermer
        </button>
      }
    >
      <div className="velmor-rendu-titre">
        <div className="velmor-rendu-bande" aria-hidden="true" />
        <div className="velmor-rendu-editeur">
          <div>
            <strong className="velmor-rendu-nom-editeur">{EDITEUR.nom}</strong>
            <em>{EDITEUR.slogan}</em>
          </div>
          <img src={EDITEUR.logo} alt="Logo officiel VELMOR" height={40} />
          <div className="velmor-rendu-reference">
            <strong>{`Réf. : ${titre.reference}`}</strong>
            <span>{`Délivré le : ${titre.dateDelivrance}`}</span>
          </div>
        </div>
        <p className="velmor-rendu-intitule">{estDiplome(titre) ? 'Diplôme officiel de fin de formation' : 'Certificat officiel de réussite de module'}</p>
        <p className="velmor-rendu-decerne">Décerné à</p>
        <p className="velmor-rendu-apprenant">{titre.apprenant}</p>
        <p className="velmor-rendu-phrase">{declarationCourte(titre)}</p>
        <div className="velmor-rendu-signature">
          <span>{`POUR ${EDITEUR.nom}`}</span>
          <strong>{EDITEUR.fonctionSignataire}</strong>
          <div className="velmor-rendu-images">
            <img src={EDITEUR.signature} alt="Signature officielle du Manager VELMOR" />
            <img src={EDITEUR.cachet} alt="Cachet circulaire officiel VELMOR" />
          </div>
          <strong className="velmor-rendu-signataire">{EDITEUR.nomSignataire}</strong>
        </div>
        <p className="velmor-rendu-application">{`${APPLICATION.nom} (v${APPLICATION.version})`}</p>
      </div>
      {message?.ok && (
        <p className="velmor-contexte" role="status">
          {message.texte}
        </p>
      )}
      <ErreurDialogue texte={message && !message.ok ? message.texte : ''} />
      <ActionsDialogue>
        <button type="button" className="velmor-bouton primaire" disabled={enCours} onClick={telecharger}>
          {enCours ? 'Génération du PDF…' : 'Télécharger en PDF officiel'}
        </button>
      </ActionsDialogue>
    </Dialogue>
  );
}
