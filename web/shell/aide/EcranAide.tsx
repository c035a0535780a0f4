// The offline help: a getting-started topic and one step-by-step topic per register.
import { useState } from 'react';
import { APPLICATION } from '../../application';
import { moduleParId } from '../../engine/catalogue';
import type { DefinitionModule } from '../../engine/modele';
import { EDITEUR } from '../editeur';
import { Icone } from '../Icone';
import { champsAVoir, documentAssocie, SUJET_DEMARRAGE, sujetsAide } from './guide';
import './aide.css';

interface Props {
  onOuvrirModule: (moduleId: string) => void;
  onOuvrirFormation: () => void;
}

function Demarrage() {
  return (
    <div className="velmor-aide-cartes">
      <div className="velmor-carte">
        <h3>1. Travail 100 % hors ligne et données locales</h3>
        <p>
          Toutes vos données sont enregistrées directement sur votre appareil. Aucune connexion Internet n'est requise pour saisir, rechercher,
          filtrer, imprimer ou exporter vos documents PDF et CSV.
        </p>
      </div>
      <div className="velmor-carte">
        <h3>2. Sauvegardes chiffrées et sécurité</h3>
        <p>
          Dans <strong>Paramètres</strong>, exportez régulièrement une sauvegarde chiffrée AES-256-GCM protégée par votre phrase secrète. Verrouillez
          votre session en un clic avec le bouton cadenas dans la barre supérieure.
        </p>
      </div>
    </div>
  );
}

function SujetModule({ module: m, onOuvrir }: { module: DefinitionModule; onOuvrir: () => void }) {
  return (
    <div className="velmor-carte">
      <h3>{`Module : ${m.nom}`}</h3>
      <p>
        Objet géré : <strong>{m.objetCentral}</strong> · Document associé : <strong>{documentAssocie(m)}</strong>.
      </p>
      <ol className="velmor-aide-etapes">
        <li>
          Touchez le bouton carré <strong>« + »</strong> en haut à droite de la liste pour ouvrir le formulaire de création.
        </li>
        <li>
          Renseignez les champs obligatoires : <strong>{champsAVoir(m).join(', ')}</strong>.
        </li>
        <li>
          Cliquez sur <strong>Ouvrir</strong> sur n'importe quelle ligne pour consulter la fiche complète, modifier, partager sur WhatsApp, afficher
          l'<strong>Aperçu A4</strong>, <strong>Imprimer</strong> ou <strong>Exporter en PDF</strong>.
        </li>
        <li>
          Utilisez <strong>Fiche vierge</strong> pour imprimer un relevé papier à remplir sur le terrain puis reporter sans doublon, ou{' '}
          <strong>CSV</strong> pour exporter / importer vos tableaux.
        </li>
      </ol>
      <button type="button" className="velmor-bouton primaire" onClick={onOuvrir}>
        <Icone nom={m.icone} /> {`Ouvrir ${m.nom}`}
      </button>
    </div>
  );
}

export function EcranAide({ onOuvrirModule, onOuvrirFormation }: Props) {
  const [sujet, setSujet] = useState(SUJET_DEMARRAGE);
  const module = moduleParId(sujet);
  return (
    <section className="velmor-carte velmor-aide">
      <div className="velmor-aide-tete">
        <div>
          <h1 className="velmor-titre-ecran">{`Aide interactive hors ligne — ${APPLICATION.nom}`}</h1>
          <p className="velmor-contexte">
            Guide pas-à-pas disponible sans Internet · Assistance WhatsApp : <strong>{EDITEUR.telephoneSupport}</strong>
          </p>
        </div>
        <button type="button" className="velmor-bouton primaire" onClick={onOuvrirFormation}>
          Ouvrir la Formation
        </button>
      </div>
      <div className="velmor-aide-sujets" role="group" aria-label="Sujets de l'aide">
        {sujetsAide().map((id) => {
          const m = moduleParId(id);
          return (
            <button
              key={id}
              type="button"
              className={`velmor-bouton ${sujet === id ? 'primaire' : ''}`}
              aria-pressed={sujet === id}
              onClick={() => setSujet(id)}
            >
              {m ? (
                <>
                  <Icone nom={m.icone} /> {m.nomCourt || m.nom}
                </>
              ) : (
                'Prise en main'
              )}
            </button>
          );
        })}
      </div>
      {module ? <SujetModule module={module} onOuvrir={() => onOuvrirModule(module.id)} /> : <Demarrage />}
    </section>
  );
}

