// The one register screen: list, form and record sheet of any module, driven by its definition.
// State lives in the hooks beside it; this component wires them together and draws.
import { useEffect, useMemo, useRef, useState } from 'react';
import { capacitesDuRole } from '../access/comptes';
import { useAppareil } from '../platform/useAppareil';
import { useRetourModule } from '../platform/retour';
import { ApercuA4 } from '../documents/ApercuA4';
import { nombrePersonnalisations } from '../documents/alignement';
import type { Structure } from '../profile/structure';
import { actionsCsv } from './actionsCsv';
import { BarreAlignement } from './BarreAlignement';
import { calculerChamps, champLignes, type DefinitionModule, type Valeurs } from '../engine/modele';
import { dispositionPour } from './ChampsFormulaire';
import type { ControlesModule } from './controles';
import { CreationRapide } from './CreationRapide';
import { DialogueConfirmationSaisie, DialogueSuppression, FeuilleActions } from './Dialogue';
import { DialogueNonEnregistre } from '../ui/DialogueNonEnregistre';
import { EnTeteModule } from './EnTeteModule';
import type { CheminEcriture } from '../engine/ecriture';
import { cheminMagasin } from '../store/cheminMagasin';
import { stockerConflitFormulaire } from '../exchange/conflitsStockes';
import { FicheDetail } from './FicheDetail';
import { moduleReference } from '../engine/formulaire';
import { FormulaireFiche } from './FormulaireFiche';
import { MARQUE_NON_SYNCHRONISEE, texteEnTete } from '../engine/liste';
import { ListeFiches } from './ListeFiches';
import { titreFiche } from '../engine/reperes';
import { coupureDe } from '../engine/soirees';
import { useFichesModule } from './useFichesModule';
import { useFormulaireModule } from './useFormulaireModule';
import { useDocumentsModule } from './useDocumentsModule';
import { useListeModule, useRetourPosition } from './useListeModule';
import { useSuppressionModule } from './useSuppressionModule';
import { useAvertissementSaisie } from './useAvertissementSaisie';
import { useVueModule, type SousVue } from './useVueModule';
import './module.css';

export type { SousVue } from './useVueModule';

/** The store's path, with the records waiting for a choice marked as a phone marks its unsent ones. */
function avecAttente(chemin: CheminEcriture, attente: Readonly<Record<string, readonly string[]>> | undefined): CheminEcriture {
  return attente ? { ...chemin, nonSynchronisees: (table) => attente[table] ?? [] } : chemin;
}

export interface EcranModuleProps {
  module: DefinitionModule;
  identifiant: string;
  /** The signed-in person's name (who served, on a new bill). */
  auteur?: string;
  role: string;
  devise: string;
  structure: Structure;
  formation: boolean;
  /** Changes each time the register is opened from a menu, even the one already shown: back to its list. */
  ouverture?: number;
  onDirtyChange: (sale: boolean) => void;
  onSousVueChange: (v: SousVue) => void;
  onFormationDemandee: (moduleId: string) => void;
  onDonneesChangees: () => void;
  /** Read and write path; the record store when absent. Keep it stable: a new object reloads the list. */
  chemin?: CheminEcriture;
  /** On the window: per table, records waiting for the owner's choice (marked, left out of totals). */
  attente?: Readonly<Record<string, readonly string[]>>;
  /** Badges and post-save checks that the shell attaches to this register. */
  controles?: ControlesModule;
}

export function EcranModule(props: EcranModuleProps) {
  const { module, devise, formation, identifiant } = props;
  const droits = capacitesDuRole(props.role);
  const chemin = useMemo(
    () => props.chemin ?? avecAttente(cheminMagasin(identifiant, formation, stockerConflitFormulaire), formation ? undefined : props.attente),
    [props.chemin, identifiant, formation, props.attente],
  );
  const { largeur, telephone } = useAppareil();

  const [message, setMessage] = useState('');
  const [feuille, setFeuille] = useState<Valeurs | null>(null);
  const [outils, setOutils] = useState(false);
  const [creationRapide, setCreationRapide] = useState<string | null>(null);
  // The record whose extra sheet action (from the register's checks) has its dialog open.
  const [actionOuverte, setActionOuverte] = useState<Valeurs | null>(null);

  const donnees = useFichesModule(module, chemin, setMessage);
  const liste = useListeModule(module, donnees.fiches, devise, donnees.nonSynchronisees);
  const vues = useVueModule(liste);
  const recharger = (n = 1) => {
    void donnees.charger();
    if (n > 0) props.onDonneesChangees();
  };
  const form = useFormulaireModule({
    module,
    formation,
    auteur: props.auteur,
    chemin,
    peutEcrire: droits.peutEcrire,
    references: donnees.references,
    fiches: donnees.fiches,
    vues,
    signaler: setMessage,
    avantOuverture: () => {
      setFeuille(null);
      setCreationRapide(null);
    },
    apresEnregistrement: () => recharger(),
    avertir: props.controles?.avertissementApresEnregistrement,
    confirmer: props.controles?.confirmationAvantEnregistrement,
  });
  const suppression = useSuppressionModule({
    module,
    chemin,
    peutSupprimer: droits.peutSupprimer,
    signaler: setMessage,
    avantDemande: () => setFeuille(null),
    apresSuppression: recharger,
    surSupprimees: (ids) => {
      liste.setSelection((s) => s.filter((id) => !ids.includes(id)));
      if (vues.vue === 'fiche' && vues.ficheCourante && ids.includes(String(vues.ficheCourante.id))) {
        vues.setFicheCourante(null);
        vues.retourListe();
      }
    },
  });
  const docs = useDocumentsModule({ module, structure: props.structure, signaler: setMessage });
  /** A record's badges: not synchronised first, then the register's own. */
  const marques = (f: Valeurs): readonly string[] | undefined => {
    const propres = props.controles?.marques?.(f);
    return donnees.nonSynchronisees.has(String(f.id)) ? [MARQUE_NON_SYNCHRONISEE, ...(propres ?? [])] : propres;
  };
  const selectionAffichee = () => liste.affichees.filter((f) => liste.selection.includes(String(f.id)));
  const csv = actionsCsv({ module, chemin, peutEcrire: droits.peutEcrire, signaler: setMessage, apresImport: recharger });

  // Opening a module (again, or in the other mode) starts from a clean list with its remembered state.
  useEffect(() => {
    vues.reinitialiser();
    form.reinitialiser();
    liste.reinitialiser();
    setMessage('');
    setFeuille(null);
    suppression.annuler();
    setCreationRapide(null);
    setActionOuverte(null);
    setOutils(false);
    docs.reinitialiser();
    void donnees.charger();
  }, [module.id, formation, props.ouverture]);

  // A new read path (fresh shared data on a secondary device) reloads in place.
  const cheminInitial = useRef(chemin);
  useEffect(() => {
    if (chemin !== cheminInitial.current) {
      cheminInitial.current = chemin;
      void donnees.charger();
    }
  }, [chemin, donnees.charger]);

  const { vue } = vues;
  useEffect(() => props.onSousVueChange(vue), [vue]);
  const saleSignale = vue === 'formulaire' && form.sale;
  const valeursCalculees = calculerChamps(module, form.valeurs);
  const avertissement = useAvertissementSaisie(props.controles, chemin, vue === 'formulaire', valeursCalculees);
  useEffect(() => props.onDirtyChange(saleSignale), [saleSignale]);
  useRetourPosition(liste, vue === 'liste' && !donnees.chargement);

  const ouvrirFiche = (fiche: Valeurs) => {
    vues.setFicheCourante(fiche);
    setFeuille(null);
    vues.afficher('fiche');
  };

  // The back step closes the topmost thing first, then leaves the form or the sheet.
  useRetourModule(() => {
    if (form.dialogueQuitter) form.fermerDialogueQuitter();
    else if (form.confirmation) form.fermerConfirmation();
    else if (outils) setOutils(false);
    else if (suppression.demande) suppression.annuler();
    else if (creationRapide) setCreationRapide(null);
    else if (docs.apercu) docs.fermerApercu();
    else if (feuille) setFeuille(null);
    else if (vue !== 'liste') form.quitter();
    else return false;
    return true;
  });

  const cibleRapide = creationRapide ? moduleReference(module.champs.find((c) => c.cle === creationRapide)!) : undefined;
  const titreBarre =
    vue === 'formulaire' ? `${form.edition ? 'Modifier' : 'Nouveau'} · ${module.objetCentral}` : `Fiche · ${module.objetCentral}`;
  // A register with derived figures shows its record as last read when that read is as recent.
  const lue = module.derives && vues.ficheCourante && donnees.fiches.find((f) => f.id === vues.ficheCourante!.id);
  const fiche =
    lue && Number(lue.version_enregistrement) >= Number(vues.ficheCourante!.version_enregistrement) ? lue : vues.ficheCourante;
  const actionFiche = props.controles?.actionFiche;
  const libelleAction = fiche && droits.peutEcrire ? actionFiche?.libelle(fiche, chemin) : undefined;
  // An order is paid from where it is taken: saved first when it changed, then the payment dialog.
  const encaissable =
    vue === 'formulaire' && !!champLignes(module) && droits.peutEcrire && actionFiche?.libelle(valeursCalculees, chemin) !== undefined;
  const encaisser = async () => {
    const stockee = form.edition && !form.sale ? donnees.fiches.find((f) => f.id === form.valeurs.id) : undefined;
    // The payment changes the record: the form, holding its old version, closes either way.
    if (stockee) form.quitter(true);
    const ecrite = stockee ?? (await form.enregistrer());
    // Only a record the path names can be settled: a payment on a nameless copy would make a second bill.
    if (ecrite?.id) setActionOuverte(ecrite);
  };

  return (
    <section className={`velmor-module${telephone ? ' velmor-module-telephone' : ''}`} aria-label={module.nom}>
      {telephone && vue !== 'liste' && (
        <div className="velmor-barre-contextuelle">
          <button type="button" className="velmor-bouton discret" onClick={() => form.quitter()}>
            Retour
          </button>
          <h2 className="velmor-barre-contextuelle-titre">{titreBarre}</h2>
          <button type="button" className="velmor-bouton discret" onClick={() => form.quitter()}>
            {vue === 'fiche' ? 'Fermer' : 'Annuler'}
          </button>
        </div>
      )}

      <EnTeteModule
        module={module}
        compte={texteEnTete(liste.affichees, droits.peutEcrire)}
        vue={vue}
        telephone={telephone}
        outils={outils}
        peutEcrire={droits.peutEcrire}
        peutExporter={liste.affichees.length > 0}
        onOutils={setOutils}
        onRetourListe={() => form.quitter()}
        onImporter={(f, codes) => void csv.importer(f, codes)}
        onExporter={() => void csv.exporter(liste.affichees)}
        orientationListe={docs.orientations.liste}
        onOrientationListe={docs.changerOrientationListe}
        personnalisations={nombrePersonnalisations(docs.preferences)}
        modeAlignement={docs.modeAlignement}
        onAlignement={() => docs.basculerAlignement(liste.affichees[0])}
        onApercu={() => docs.apercuListe(liste.affichees)}
        onFicheVierge={docs.ficheVierge}
      />

      {message && (
        <div className="velmor-message" role="status">
          <span>{message}</span>
          <button type="button" className="velmor-bouton discret" onClick={() => setMessage('')}>
            Fermer
          </button>
        </div>
      )}

      {vue === 'liste' && docs.modeAlignement && <BarreAlignement module={module} docs={docs} />}

      {vue === 'liste' && (
        <ListeFiches
          module={module}
          devise={devise}
          coupure={coupureDe(props.structure)}
          telephone={telephone}
          chargement={donnees.chargement}
          total={donnees.fiches.length}
          affichees={liste.affichees}
          indicateurs={liste.indicateurs}
          recherche={liste.recherche}
          filtreStatut={liste.filtreStatut}
          triColonne={liste.triColonne}
          triSens={liste.triSens}
          selection={liste.selection}
          peutEcrire={droits.peutEcrire}
          peutSupprimer={droits.peutSupprimer}
          onRecherche={liste.setRecherche}
          onFiltre={liste.setFiltreStatut}
          onTri={liste.trierPar}
          onEffacerFiltres={liste.effacerFiltres}
          onSelection={liste.setSelection}
          onNouveau={form.ouvrirNouveau}
          onOuvrir={ouvrirFiche}
          onModifier={form.ouvrirEdition}
          onActions={setFeuille}
          onExporterSelection={() => docs.exporterSelection(selectionAffichee())}
          preferences={docs.preferences}
          modeAlignement={docs.modeAlignement}
          cible={docs.cible}
          onCibler={docs.cibler}
          marques={marques}
          nonSynchronisees={donnees.nonSynchronisees}
          onSupprimerSelection={() =>
            suppression.demander(liste.selection, `${liste.selection.length} élément(s) sélectionné(s)`)
          }
        />
      )}

      {vue === 'formulaire' && (
        <FormulaireFiche
          module={module}
          valeurs={valeursCalculees}
          avertissement={avertissement}
          repris={form.repris}
          erreurs={form.erreurs}
          edition={form.edition}
          formation={formation}
          devise={devise}
          disposition={dispositionPour(largeur)}
          auteur={props.auteur}
          peutEcrire={droits.peutEcrire}
          enregistrementEnCours={form.enCours}
          fichesReferencees={donnees.references}
          onChange={(cle, v) => form.changer(cle, v)}
          onEnregistrer={() => void form.enregistrer()}
          onAnnuler={() => form.quitter()}
          onEntrainer={() => props.onFormationDemandee(module.id)}
          onCreationRapide={setCreationRapide}
          notes={props.controles?.notesSaisie?.(form.valeurs)}
          question={props.controles?.questionSaisie?.(form.valeurs)}
          onReponse={(v) => Object.entries(v).forEach(([cle, x]) => form.changer(cle, x))}
          fiches={donnees.fiches}
          peutModifierPrix={droits.peutModifierPrix}
          onEncaisser={encaissable ? () => void encaisser() : undefined}
        />
      )}

      {vue === 'fiche' && fiche && (
        <FicheDetail
          module={module}
          fiche={fiche}
          marques={marques(fiche)}
          action={libelleAction}
          onAction={() => setActionOuverte(fiche)}
          devise={devise}
          peutEcrire={droits.peutEcrire}
          peutSupprimer={droits.peutSupprimer}
          onModifier={() => form.ouvrirEdition(fiche)}
          onSupprimer={() => suppression.demander([String(fiche.id)], `cette fiche (${module.objetCentral})`)}
          telephone={telephone}
          orientation={docs.orientations.fiche}
          onOrientation={docs.changerOrientationFiche}
          onWhatsApp={() => void docs.whatsappFiche(fiche)}
          onApercu={() => docs.apercuFiche(fiche)}
          onImprimer={() => docs.imprimerFiche(fiche)}
          onExporter={() => docs.exporterFiche(fiche)}
        />
      )}

      {feuille && (
        <FeuilleActions
          titre={titreFiche(module, feuille)}
          peutEcrire={droits.peutEcrire}
          peutSupprimer={droits.peutSupprimer}
          onFermer={() => setFeuille(null)}
          onOuvrir={() => ouvrirFiche(feuille)}
          onModifier={() => form.ouvrirEdition(feuille)}
          onSupprimer={() => suppression.demander([String(feuille.id)], titreFiche(module, feuille))}
          onApercu={() => {
            setFeuille(null);
            docs.apercuFiche(feuille);
          }}
          onImprimer={() => {
            setFeuille(null);
            docs.imprimerFiche(feuille);
          }}
        />
      )}

      {docs.apercu && (
        <ApercuA4
          description={docs.apercu}
          genererPdf={docs.apercuPdf}
          nomFichierPartage={docs.apercuNomFichier()}
          messageEcran={message}
          onOrientation={docs.apercuOrientation}
          onImprimer={docs.apercuImprimer}
          onEnregistrer={docs.apercuEnregistrer}
          onPartager={docs.apercuUnique ? () => docs.whatsappFiche(docs.apercuUnique!) : undefined}
          onFermer={docs.fermerApercu}
        />
      )}

      {actionOuverte && actionFiche && (
        <actionFiche.Dialogue
          fiche={actionOuverte}
          chemin={chemin}
          utilisateur={props.auteur?.trim() || identifiant}
          onFermer={() => setActionOuverte(null)}
          onFait={(ecrite, texte) => {
            setActionOuverte(null);
            vues.setFicheCourante(ecrite);
            setMessage(texte);
            recharger();
          }}
        />
      )}

      {suppression.demande && (
        <DialogueSuppression
          libelle={suppression.demande.libelle}
          enCours={suppression.enCours}
          onAnnuler={suppression.annuler}
          onConfirmer={() => void suppression.confirmer()}
        />
      )}

      {cibleRapide && creationRapide && (
        <CreationRapide
          cible={cibleRapide}
          devise={devise}
          disposition={dispositionPour(largeur)}
          peutEcrire={droits.peutEcrire}
          chemin={chemin}
          onFermer={() => setCreationRapide(null)}
          onCree={(_fiche, reference, msg) => {
            const cle = creationRapide;
            setCreationRapide(null);
            // The new record must be among the references before the change, for the price copy.
            void donnees.charger().then((refs) => form.changer(cle, reference, refs ?? donnees.references));
            props.onDonneesChangees();
            setMessage(msg || `${cibleRapide.objetCentral} « ${reference} » créé et sélectionné.`);
          }}
        />
      )}

      {form.dialogueQuitter && (
        <DialogueNonEnregistre
          enCours={form.enCours}
          onContinuer={form.fermerDialogueQuitter}
          onQuitter={form.abandonner}
          onEnregistrer={() => void form.enregistrer()}
        />
      )}

      {form.confirmation && (
        <DialogueConfirmationSaisie
          texte={form.confirmation}
          enCours={form.enCours}
          onCorriger={form.fermerConfirmation}
          onConfirmer={() => void form.enregistrer(true)}
        />
      )}
    </section>
  );
}

export default EcranModule;
