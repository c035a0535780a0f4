// The record sheet: every field of one record with its actions.
import { texteOuVide } from '../texte';
import type { Orientation } from '../documents/orientation';
import { SelecteurOrientation } from '../documents/SelecteurOrientation';
import { champStatut, estMonetaire, texteValeur, type DefinitionModule, type Valeurs } from '../engine/modele';
import { libellePresentation } from '../engine/formulaire';
import { couleurBadge, MARQUE_NON_SYNCHRONISEE } from '../engine/liste';
import { formaterMontant } from '../engine/valeurs';

export function Badge({ statut }: { statut: unknown }) {
  const c = couleurBadge(statut);
  return <span className={`velmor-badge${c ? ` velmor-badge-${c}` : ''}`}>{texteOuVide(statut)}</span>;
}

/** Badges put on a record: red for a register's checks (a tab past its ceiling), orange while not synchronised. */
export function Marques({ marques }: { marques: readonly string[] | undefined }) {
  return marques?.map((m) => (
    <span key={m} className={`velmor-badge velmor-badge-${m === MARQUE_NON_SYNCHRONISEE ? 'orange' : 'rouge'} velmor-marque`}>
      {m}
    </span>
  ));
}

export function FicheDetail({
  module,
  fiche,
  marques,
  action,
  onAction,
  devise,
  peutEcrire,
  peutSupprimer,
  onModifier,
  onSupprimer,
  telephone,
  orientation,
  onOrientation,
  onWhatsApp,
  onApercu,
  onImprimer,
  onExporter,
}: {
  module: DefinitionModule;
  fiche: Valeurs;
  marques?: readonly string[];
  /** Label of the extra action the register's checks offer on this record (money taken in later). */
  action?: string;
  onAction?: () => void;
  devise: string;
  peutEcrire: boolean;
  peutSupprimer: boolean;
  onModifier: () => void;
  onSupprimer: () => void;
  telephone: boolean;
  orientation: Orientation;
  onOrientation: (o: Orientation) => void;
  onWhatsApp: () => void;
  onApercu: () => void;
  onImprimer: () => void;
  onExporter: () => void;
}) {
  const titre = texteOuVide(fiche[module.colonnes[0]]) || texteOuVide(fiche.id).slice(0, 8);
  const statut = champStatut(module);
  const valeurStatut = statut ? fiche[statut.cle] : undefined;
  return (
    <section className="velmor-fiche">
      <h2>{`Fiche ${module.objetCentral} — ${titre}`}</h2>
      <div className="velmor-fiche-version">
        {`Version ${fiche.version_enregistrement ?? 1}`}
        {valeurStatut !== undefined && valeurStatut !== '' && <Badge statut={valeurStatut} />}
        <Marques marques={marques} />
      </div>
      <dl className="velmor-fiche-grille">
        {module.champs.map((c) => {
          const v = fiche[c.cle];
          const texte = texteValeur(c, v);
          const montre = texte === '' ? '—' : estMonetaire(c) ? formaterMontant(v, devise) : texte;
          const plein = c.type === 'textarea' || montre.length > 26;
          return (
            <div key={c.cle} className={`velmor-fiche-champ${plein ? ' velmor-fiche-plein' : ''}`}>
              <dt>{libellePresentation(c, devise)}</dt>
              <dd>{montre}</dd>
            </div>
          );
        })}
      </dl>
      <div className="velmor-fiche-actions">
        {peutSupprimer && (
          <button type="button" className="velmor-bouton destructif" onClick={onSupprimer}>
            Supprimer
          </button>
        )}
        {peutEcrire && (
          <button type="button" className="velmor-bouton primaire" onClick={onModifier}>
            Modifier
          </button>
        )}
        {action && (
          <button type="button" className="velmor-bouton primaire" onClick={onAction}>
            {action}
          </button>
        )}
        <button type="button" className="velmor-bouton" onClick={onWhatsApp}>
          WhatsApp
        </button>
        <SelecteurOrientation compact valeur={orientation} onChoisir={onOrientation} />
        <button type="button" className="velmor-bouton" onClick={onApercu}>
          Aperçu
        </button>
        <button type="button" className="velmor-bouton" onClick={onImprimer}>
          Imprimer
        </button>
        {/* Phones look at the document before anything leaves the device. */}
        <button type="button" className="velmor-bouton" onClick={telephone ? onApercu : onExporter}>
          {telephone ? 'PDF interne' : 'Exporter PDF'}
        </button>
      </div>
    </section>
  );
}
