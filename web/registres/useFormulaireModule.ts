// The record form's state machine: open new or edited, change, leave (guarded), save one at a time.
import { useRef, useState } from 'react';
import { calculerChamps, statutSelonSolde, type DefinitionModule, type Valeurs } from '../engine/modele';
import { ficheStockee, valeursACreer, valeursAEcrire } from '../engine/derives';
import type { ControlesModule } from './controles';
import type { CheminEcriture, ResultatEcriture } from '../engine/ecriture';
import { ecrireBrouillon, effacerBrouillon, lireBrouillon, texteBrouillonRepris } from '../engine/brouillons';
import {
  changerChamp,
  codesLibresBrouillon,
  erreursApresChangement,
  valeursEdition,
  valeursNouvelleFiche,
  verifierFiche,
} from '../engine/formulaire';
import type { VueModule } from './useVueModule';

interface EtatFormulaire {
  editionId: string | null;
  versionBase: number;
  valeurs: Valeurs;
  erreurs: Record<string, string>;
  sale: boolean;
  /** Said above a new form restored from a draft ("Brouillon repris du …"); empty otherwise. */
  repris: string;
  /** The edited record as stored: its derived figures are written back unchanged. */
  stockee: Valeurs;
  /** The edited record as shown: a countable figure typed away from it is a count. */
  affichee: Valeurs;
}

const FORMULAIRE_VIDE: EtatFormulaire = { editionId: null, versionBase: 1, valeurs: {}, erreurs: {}, sale: false, repris: '', stockee: {}, affichee: {} };

export interface OptionsFormulaire {
  module: DefinitionModule;
  formation: boolean;
  /** The signed-in person's name, for the fields a new record fills with it. */
  auteur?: string;
  chemin: CheminEcriture;
  peutEcrire: boolean;
  references: Readonly<Record<string, readonly Valeurs[]>>;
  /** The register's records as loaded: a restored draft never reuses a code one of them holds. */
  fiches: readonly Valeurs[];
  vues: VueModule;
  signaler: (message: string) => void;
  /** Closes what floats over the form when it opens (action sheet, quick-create dialog). */
  avantOuverture: () => void;
  /** After a successful save: reload and tell the shell. */
  apresEnregistrement: () => void;
  /** A check after the save whose text is added to the confirmation; never blocks. */
  avertir?: ControlesModule['avertissementApresEnregistrement'];
  /** A question asked before the save (an amount far above the total); the save waits for "yes". */
  confirmer?: ControlesModule['confirmationAvantEnregistrement'];
}

export function useFormulaireModule(o: OptionsFormulaire) {
  const { module, formation, vues } = o;
  const [form, setForm] = useState<EtatFormulaire>(FORMULAIRE_VIDE);
  const [dialogueQuitter, setDialogueQuitter] = useState(false);
  const [enCours, setEnCours] = useState(false);
  const [confirmation, setConfirmation] = useState('');
  // A second click lands before the re-render that disables the button: the ref stops it.
  const enregistrementEnCours = useRef(false);
  // Each action numbers itself, so a message that arrives late never lands on a later action.
  const action = useRef(0);

  /** A new action starts: the previous action's message goes. */
  function nouvelleAction(): number {
    o.signaler('');
    return ++action.current;
  }

  function ouvrir(etat: EtatFormulaire) {
    nouvelleAction();
    setForm(etat);
    setDialogueQuitter(false);
    setConfirmation('');
    o.avantOuverture();
    vues.afficher('formulaire');
  }

  function ouvrirNouveau() {
    if (!o.peutEcrire) return o.signaler("Rôle Lecteur : la création d'enregistrements n'est pas autorisée.");
    const brouillon = lireBrouillon(module, formation);
    const valeurs = valeursNouvelleFiche(module, brouillon?.valeurs ?? null, o.auteur);
    // A restored draft is unsaved input: leaving asks, and "Abandonner" discards it.
    ouvrir({
      ...FORMULAIRE_VIDE,
      valeurs: brouillon ? codesLibresBrouillon(module, valeurs, o.fiches) : valeurs,
      sale: brouillon !== null,
      repris: brouillon ? texteBrouillonRepris(brouillon.le) : '',
    });
  }

  function ouvrirEdition(fiche: Valeurs) {
    if (!o.peutEcrire) return o.signaler("Rôle Lecteur : la modification n'est pas autorisée.");
    ouvrir({
      editionId: String(fiche.id),
      versionBase: Number(fiche.version_enregistrement) || 1,
      valeurs: valeursEdition(module, fiche),
      erreurs: {},
      sale: false,
      repris: '',
      stockee: ficheStockee(fiche),
      affichee: fiche,
    });
  }

  function changer(cle: string, valeur: unknown, refs = o.references) {
    setForm((f) => {
      const valeurs = changerChamp(module, f.valeurs, cle, valeur, refs);
      if (!f.editionId) ecrireBrouillon(module, formation, valeurs);
      return { ...f, valeurs, erreurs: erreursApresChangement(module, f.erreurs, f.valeurs, valeurs), sale: true };
    });
  }

  function fermer() {
    setForm((f) => ({ ...f, sale: false, editionId: null }));
    setDialogueQuitter(false);
    vues.retourListe();
  }

  function quitter(force = false) {
    if (!force && vues.vue === 'formulaire' && form.sale) setDialogueQuitter(true);
    else fermer();
  }

  /** "Abandonner": leaves, and a new record's draft goes with it. */
  function abandonner() {
    if (!form.editionId) effacerBrouillon(module, formation);
    fermer();
  }

  /** `confirme`: the question asked before the save was answered yes. The record written, or null. */
  async function enregistrer(confirme = false): Promise<Valeurs | null> {
    if (enregistrementEnCours.current) return null;
    const numero = nouvelleAction();
    setConfirmation('');
    if (!o.peutEcrire) {
      o.signaler('Rôle Lecteur : enregistrement refusé (lecture seule).');
      return null;
    }
    const edition = form.editionId;
    const instant = o.chemin.maintenant?.() ?? new Date();
    const calculees = calculerChamps(module, form.valeurs);
    const aEcrire = edition ? valeursAEcrire(module, calculees, form.stockee, form.affichee, instant) : valeursACreer(module, calculees, instant);
    // What is written is checked: a derived figure left as shown (a stock sold below zero) is not.
    const erreurs = verifierFiche(module, aEcrire, o.references);
    if (Object.keys(erreurs).length) {
      setForm((f) => ({ ...f, erreurs }));
      setDialogueQuitter(false);
      return null;
    }
    const fiche: Valeurs = { ...statutSelonSolde(module, aEcrire), est_exemple: false };
    const question = confirme ? undefined : o.confirmer?.(fiche);
    if (question) {
      setDialogueQuitter(false);
      setConfirmation(question);
      return null;
    }
    if (edition) fiche.id = edition;
    else delete fiche.id;
    enregistrementEnCours.current = true;
    setEnCours(true);
    let r: ResultatEcriture;
    try {
      r = await o.chemin.ecrire(module.table, fiche, edition ? form.versionBase : undefined);
    } catch {
      r = { ok: false };
    } finally {
      enregistrementEnCours.current = false;
      setEnCours(false);
    }
    if (!r.ok) {
      o.signaler(r.message || 'Enregistrement non appliqué.');
      setDialogueQuitter(false);
      if (r.conflit) fermer();
      return null;
    }
    if (!edition) effacerBrouillon(module, formation);
    const succes = r.message || (edition ? 'Modifications enregistrées.' : 'Enregistrement créé avec succès.');
    o.signaler(succes);
    if (o.avertir) {
      // The save is done whatever the check says; a failed check just shows nothing more.
      o.avertir(r.record ?? fiche, (table) => o.chemin.lire(table)).then(
        (a) => a && action.current === numero && o.signaler(`${succes} ${a}`),
        () => undefined,
      );
    }
    setForm((f) => ({ ...f, erreurs: {}, sale: false, editionId: null }));
    setDialogueQuitter(false);
    vues.setFicheCourante(r.record ?? null);
    o.apresEnregistrement();
    vues.retourListe();
    return r.record ?? fiche;
  }

  return {
    valeurs: form.valeurs,
    erreurs: form.erreurs,
    repris: form.repris,
    confirmation,
    fermerConfirmation: () => setConfirmation(''),
    abandonner,
    edition: form.editionId !== null,
    sale: form.sale,
    enCours,
    dialogueQuitter,
    fermerDialogueQuitter: () => setDialogueQuitter(false),
    ouvrirNouveau,
    ouvrirEdition,
    changer,
    quitter,
    enregistrer,
    reinitialiser() {
      setForm(FORMULAIRE_VIDE);
      setDialogueQuitter(false);
      setConfirmation('');
      action.current++;
    },
  };
}
