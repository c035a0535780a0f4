// Settings screen: organisation identity, document visuals, form display and samples.
import { useEffect, useRef, useState, type ChangeEvent } from 'react';
import { BoutonsSauvegarde } from '../exchange/BoutonsSauvegarde';
import { imageImportee } from '../documents/images';
import {
  libelleCourtOrientation,
  lireOrientations,
  memoriserOrientation,
  ORIENTATIONS_DEFAUT,
  reinitialiserOrientations,
  type Orientation,
} from '../documents/orientation';
import { SelecteurOrientation } from '../documents/SelecteurOrientation';
import { demanderStockagePersistant, texteStockage, type EtatStockage } from '../platform/stockage';
import { BoutonCloture } from '../rapports/BoutonCloture';
import { CLE_FIN_SOIREE, finSoiree } from '../rapports/soirees';
import { effacerExemples, genererExemples } from '../store/fiches';
import { texteErreur } from '../texte';
import type { AffichageFormulaire } from './preferences';
import { CONFIRMATION_STRUCTURE } from '../profile/profil';
import { champsDuPays, libellePays, PAYS, type Structure } from '../profile/structure';

interface Props {
  structure: Structure;
  /** Saves the whole profile (store, journal, shell state). */
  onEnregistrerStructure: (structure: Structure) => Promise<void>;
  telephone: boolean;
  affichage: AffichageFormulaire;
  onAffichage: (a: AffichageFormulaire) => void;
  onAffichageParDefaut: () => void;
  identifiant: string;
  onDonneesChangees: () => Promise<void> | void;
}

type CleImage = 'logoDataUrl' | 'signatureDataUrl' | 'cachetDataUrl';
type Interrupteur = 'afficherLogo' | 'apposerSignature' | 'apposerCachet';

const VISUELS: readonly { image: CleImage; interrupteur: Interrupteur; importer: string; case: string }[] = [
  { image: 'logoDataUrl', interrupteur: 'afficherLogo', importer: 'Importer mon logo', case: 'Afficher mon logo sur les PDF' },
  { image: 'signatureDataUrl', interrupteur: 'apposerSignature', importer: 'Importer ma signature', case: 'Apposer ma signature' },
  { image: 'cachetDataUrl', interrupteur: 'apposerCachet', importer: 'Importer mon cachet', case: 'Apposer mon cachet' },
];

const TYPES_IMAGES = ['image/png', 'image/jpeg', 'image/webp'];

const ORIENTATIONS: readonly { type: 'fiche' | 'liste' | 'vierge'; libelle: string; confirmation: string }[] = [
  { type: 'fiche', libelle: 'Fiches individuelles', confirmation: 'Orientation des fiches individuelles enregistrée : ' },
  { type: 'liste', libelle: 'États récapitulatifs & tableaux', confirmation: 'Orientation des états récapitulatifs enregistrée : ' },
  { type: 'vierge', libelle: 'Fiches vierges terrain (PDF)', confirmation: 'Orientation des fiches vierges enregistrée : ' },
];

const SECTIONS = [
  { id: 'velmor-param-identite', onglet: 'Identité' },
  { id: 'velmor-param-visuels', onglet: 'Visuels A4' },
  { id: 'velmor-param-orientation', onglet: 'Orientation' },
  { id: 'velmor-param-affichage', onglet: 'Affichage' },
  { id: 'velmor-param-cloture', onglet: 'Clôture' },
];

export function EcranParametres(p: Props) {
  const [s, setS] = useState<Structure>(p.structure);
  const [message, setMessage] = useState('');
  const [erreur, setErreur] = useState(false);
  const [occupe, setOccupe] = useState(false);
  const fichiers = useRef<Partial<Record<CleImage, HTMLInputElement | null>>>({});
  const unite = p.telephone ? 'dp' : 'px';
  // A restored backup replaces the profile under this screen: the form must not save the old one back.
  useEffect(() => setS(p.structure), [p.structure]);
  const [orientations, setOrientations] = useState(() => lireOrientations());
  const [stockage, setStockage] = useState<EtatStockage>('inconnu');
  useEffect(() => {
    let actif = true;
    void demanderStockagePersistant().then((e) => actif && setStockage(e));
    return () => {
      actif = false;
    };
  }, []);

  function annoncer(texte: string, estErreur = false) {
    setMessage(texte);
    setErreur(estErreur);
  }

  async function enregistrer(nouvelle: Structure, confirmation = CONFIRMATION_STRUCTURE) {
    setS(nouvelle);
    try {
      await p.onEnregistrerStructure(nouvelle);
      annoncer(confirmation);
    } catch (e) {
      annoncer(`Échec de l'enregistrement : ${texteErreur(e)}`, true);
    }
  }

  const champ = (cle: keyof Structure) => (e: ChangeEvent<HTMLInputElement | HTMLTextAreaElement>) =>
    setS((x) => ({ ...x, [cle]: e.target.value }));

  async function importer(v: (typeof VISUELS)[number], e: ChangeEvent<HTMLInputElement>) {
    const fichier = e.target.files?.[0];
    e.target.value = '';
    if (!fichier) return;
    let dataUrl: string;
    try {
      if (!TYPES_IMAGES.includes(fichier.type)) throw new Error('type');
      // Redrawn as a PNG of at most 600 px, which every document can draw.
      dataUrl = await imageImportee(fichier);
    } catch {
      annoncer('Impossible de charger ce fichier image.', true);
      return;
    }
    await enregistrer({ ...s, [v.image]: dataUrl, [v.interrupteur]: true }, 'Visuel importé et activé pour vos documents A4.');
  }

  async function exemples(generer: boolean) {
    setOccupe(true);
    try {
      const n = generer ? await genererExemples(p.identifiant) : await effacerExemples(p.identifiant);
      await p.onDonneesChangees();
      annoncer(generer ? `${n} exemples créés.` : `${n} exemples supprimés (vos fiches réelles sont préservées).`);
    } catch (e) {
      annoncer(`Opération impossible : ${texteErreur(e)}`, true);
    } finally {
      setOccupe(false);
    }
  }

  return (
    <section className="velmor-parametres">
      {p.telephone && (
        <div className="velmor-onglets velmor-no-print" role="navigation" aria-label="Sections des paramètres">
          {SECTIONS.map((x) => (
            <button key={x.id} type="button" className="velmor-onglet" onClick={() => document.getElementById(x.id)?.scrollIntoView({ block: 'start' })}>
              {x.onglet}
            </button>
          ))}
        </div>
      )}
      {message && (
        <div className={`velmor-carte velmor-message ${erreur ? 'erreur' : ''}`} role={erreur ? 'alert' : 'status'}>
          <span>{message}</span>
          <button type="button" className="velmor-bouton discret" onClick={() => setMessage('')}>
            Fermer
          </button>
        </div>
      )}

      <div id="velmor-param-identite" className="velmor-carte velmor-section">
        <h2>Identité de votre entreprise et documents A4</h2>
        <div className="velmor-grille-champs">
          <label className="velmor-champ">
            <span>Entreprise *</span>
            <input type="text" value={s.nomOrganisme} onChange={champ('nomOrganisme')} />
          </label>
          <label className="velmor-champ">
            <span>Pays &amp; devise</span>
            <select value={s.paysCode} onChange={(e) => setS((x) => ({ ...x, ...champsDuPays(e.target.value) }))}>
              {PAYS.map((x) => (
                <option key={x.code} value={x.code}>
                  {libellePays(x)}
                </option>
              ))}
            </select>
          </label>
          <label className="velmor-champ">
            <span>Ville signature</span>
            <input type="text" value={s.villeSignature} onChange={champ('villeSignature')} />
          </label>
          <label className="velmor-champ">
            <span>Fonction</span>
            <input type="text" value={s.signataireFonction} onChange={champ('signataireFonction')} />
          </label>
          <label className="velmor-champ">
            <span>Signataire</span>
            <input type="text" value={s.signataireNom} onChange={champ('signataireNom')} />
          </label>
          <label className="velmor-champ large">
            <span>Mentions en-tête A4</span>
            <textarea rows={3} value={s.mentionsDroite} onChange={champ('mentionsDroite')} />
          </label>
        </div>
        <div className="velmor-actions">
          <button type="button" className="velmor-bouton primaire" onClick={() => enregistrer(s)}>
            Enregistrer l'identité
          </button>
        </div>
      </div>

      <div id="velmor-param-visuels" className="velmor-carte velmor-section">
        <h2>Logo, signature et cachet client sur vos documents A4</h2>
        {VISUELS.map((v) => (
          <div key={v.image} className="velmor-ligne-visuel">
            <button type="button" className="velmor-bouton" onClick={() => fichiers.current[v.image]?.click()}>
              {v.importer}
            </button>
            <input
              ref={(el) => {
                fichiers.current[v.image] = el;
              }}
              type="file"
              accept="image/png,image/jpeg,image/webp"
              hidden
              aria-label={v.importer}
              onChange={(e) => importer(v, e)}
            />
            <label className="velmor-case">
              <input type="checkbox" checked={s[v.interrupteur] === true} onChange={(e) => enregistrer({ ...s, [v.interrupteur]: e.target.checked })} />
              <span>{v.case}</span>
            </label>
            {typeof s[v.image] === 'string' && s[v.image] !== '' && <img className="velmor-vignette" src={s[v.image] as string} alt="" height={34} />}
          </div>
        ))}
        <div className="velmor-actions">
          <button
            type="button"
            className="velmor-bouton"
            onClick={() =>
              enregistrer(
                { ...s, apposerSignature: false, apposerCachet: false },
                'Retour au manuscrit activé : vos documents laissent un espace libre pour signature manuelle.',
              )
            }
          >
            Retour au manuscrit
          </button>
        </div>
      </div>

      <div id="velmor-param-orientation" className="velmor-carte velmor-section">
        <h2>Orientation par défaut des impressions et exports PDF</h2>
        <p>
          Choisissez l'orientation mémorisée (Portrait ou Paysage) pour vos impressions directes et fichiers PDF. Vous pouvez
          aussi la modifier à tout moment juste avant d'imprimer ou d'exporter.
        </p>
        {ORIENTATIONS.map((x) => (
          <div key={x.type} className="velmor-ligne-orientation" role="group" aria-label={x.libelle}>
            <span className="velmor-ligne-orientation-libelle">{x.libelle}</span>
            <SelecteurOrientation
              valeur={orientations[x.type]}
              recommande={ORIENTATIONS_DEFAUT[x.type]}
              onChoisir={(o: Orientation) => {
                setOrientations(memoriserOrientation(x.type, o));
                annoncer(`${x.confirmation}${libelleCourtOrientation(o)}.`);
              }}
            />
          </div>
        ))}
        <div className="velmor-actions">
          <button
            type="button"
            className="velmor-bouton"
            onClick={() => {
              setOrientations(reinitialiserOrientations());
              annoncer('Orientations recommandées rétablies (Portrait pour fiches, Paysage pour états et fiches vierges).');
            }}
          >
            Rétablir les recommandations (Portrait / Paysage)
          </button>
        </div>
      </div>

      <div id="velmor-param-affichage" className="velmor-carte velmor-section">
        <h2>Affichage des formulaires, sauvegardes chiffrées et exemples</h2>
        <label className="velmor-champ">
          <span>{`Hauteur (${p.affichage.hauteurChampPx} ${unite})`}</span>
          <input
            type="range"
            min={40}
            max={56}
            step={1}
            value={p.affichage.hauteurChampPx}
            onChange={(e) => p.onAffichage({ ...p.affichage, hauteurChampPx: Number(e.target.value) })}
          />
        </label>
        <label className="velmor-champ">
          <span>{`Écart libellé (${p.affichage.espacementLibellePx} ${unite})`}</span>
          <input
            type="range"
            min={2}
            max={16}
            step={1}
            value={p.affichage.espacementLibellePx}
            onChange={(e) => p.onAffichage({ ...p.affichage, espacementLibellePx: Number(e.target.value) })}
          />
        </label>
        <div className="velmor-carte velmor-apercu">
          <h3>Aperçu immédiat (mémorisé pour votre compte)</h3>
          <label className="velmor-champ">
            <span>Exemple de libellé</span>
            <input
              type="text"
              readOnly
              value={p.telephone ? 'Saisie 40 dp / 2 dp — compacte et confortable' : 'Saisie confortable 16 px — hauteur et espacement appliqués'}
            />
          </label>
        </div>
        <div className="velmor-actions">
          <button type="button" className="velmor-bouton" onClick={p.onAffichageParDefaut}>
            {p.telephone ? 'Rétablir par défaut (40 dp / 2 dp)' : 'Rétablir les valeurs par défaut'}
          </button>
        </div>
        {texteStockage(stockage) && (
          <p className={`velmor-stockage ${stockage === 'persistant' ? '' : 'alerte'}`}>{texteStockage(stockage)}</p>
        )}
        <BoutonsSauvegarde onAnnonce={annoncer} desactive={occupe} />
        <div className="velmor-actions">
          <button type="button" className="velmor-bouton" disabled={occupe} onClick={() => exemples(true)}>
            Générer des exemples
          </button>
          <button type="button" className="velmor-bouton destructif" disabled={occupe} onClick={() => exemples(false)}>
            Effacer les exemples
          </button>
        </div>
      </div>

      <div id="velmor-param-cloture" className="velmor-carte velmor-section">
        <h2>Clôture du soir (A4)</h2>
        <p>Encaissements par mode, ardoises du jour, caisse, alertes stock et suppressions de la journée, avec le bloc de signature.</p>
        <div className="velmor-grille-champs">
          <label className="velmor-champ">
            <span>Fin de soirée</span>
            <input
              type="time"
              step={60}
              value={finSoiree(s[CLE_FIN_SOIREE])}
              onChange={(e) => setS((x) => ({ ...x, [CLE_FIN_SOIREE]: e.target.value }))}
            />
          </label>
        </div>
        <p>Ce qui est vendu ou encaissé avant cette heure compte dans la soirée commencée la veille.</p>
        <div className="velmor-actions">
          <button
            type="button"
            className="velmor-bouton"
            onClick={() => {
              const heure = finSoiree(s[CLE_FIN_SOIREE]);
              void enregistrer({ ...s, [CLE_FIN_SOIREE]: heure }, `Fin de soirée enregistrée : ${heure}.`);
            }}
          >
            Enregistrer la fin de soirée
          </button>
        </div>
        <BoutonCloture structure={p.structure} />
      </div>
    </section>
  );
}
