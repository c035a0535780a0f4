// The about screen: the application, its version and the publisher's card.
import { APPLICATION } from '../../application';
import { EDITEUR } from '../editeur';
import './aide.css';

export function EcranAPropos() {
  return (
    <section className="velmor-carte velmor-apropos">
      <div className="velmor-apropos-tete">
        <img className="velmor-apropos-icone" src="./favicon.svg" alt={`Logo ZEV ${APPLICATION.nom}`} width={58} height={58} />
        <span className="velmor-apropos-pastille">
          <img src={EDITEUR.logo} alt="Logo officiel VELMOR" height={40} />
        </span>
        <div>
          <h1 className="velmor-titre-ecran">{`À propos — ${APPLICATION.nom}`}</h1>
          <p className="velmor-contexte">{`Version publique ${APPLICATION.version}`}</p>
        </div>
      </div>
      <p>{APPLICATION.finalite}</p>
      <p>
        <strong>Version publique :</strong> {APPLICATION.version}
        <br />
        <strong>Assistance officielle VELMOR (WhatsApp) :</strong> {EDITEUR.telephoneSupport}
        <br />
        {/* Plain text: the desktop window opens no other address. */}
        <strong>Portail officiel :</strong> {EDITEUR.adresseWeb}
      </p>
      <hr className="velmor-apropos-filet" />
      <div className="velmor-editeur">
        <p className="velmor-editeur-legende">Éditeur officiel</p>
        <p className="velmor-editeur-slogan">{EDITEUR.slogan}</p>
        <div className="velmor-editeur-signature">
          <span className="velmor-editeur-pour">{`POUR ${EDITEUR.nom}`}</span>
          <strong className="velmor-editeur-fonction">{EDITEUR.fonctionSignataire}</strong>
          <div className="velmor-editeur-images">
            <img className="velmor-editeur-sign" src={EDITEUR.signature} alt="Signature officielle du Manager VELMOR" />
            <img className="velmor-editeur-cachet" src={EDITEUR.cachet} alt="Cachet circulaire officiel VELMOR" />
          </div>
          <div className="velmor-editeur-filet" aria-hidden="true" />
          <strong className="velmor-editeur-nom">{EDITEUR.nomSignataire}</strong>
        </div>
      </div>
    </section>
  );
}
