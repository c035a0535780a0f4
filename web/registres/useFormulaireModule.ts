// The record form's state machine: open new or edited, change, leave (guarded), save one at a time.
import { useRef, useState } from 'react';
import { calculerChamps, type DefinitionModule, type Valeurs } from '../engine/modele';
import type { ControlesModule } from './controles';
import type { CheminEcriture, ResultatEcriture } from '../engine/ecriture';
import { ecrireBrouillon, effacerBrouillon, lireBrouillon } from '../engine/brouillons';
import {
  changerChamp,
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
}

const FORMULAIRE_VIDE: EtatFormulaire = { editionId: null, versionBase: 1, valeurs: {}, erreurs: {}, sale: false };

export interface OptionsFormulaire {
  module: DefinitionModule;
  formation: boolean;
  /** The signed-in person's name, for the fields a new record fills with it. */
  auteur?: string;
  chemin: CheminEcriture;
  peutEcrire: boolean;
  references: Readonly<Record<string, readonly Valeurs[]>>;
  vues: VueModule;
  signaler: (message: string) => void;
  /** Closes what floats over the form when it opens (action sheet, quick-create dialog). */
  avantOuverture: () => void;
  /** After a successful save: reload and tell the shell. */
  apresEnregistrement: () => void;
  /** A check after the save whose text is added to the confirmation; never blocks. */
  avertir?: ControlesModule['avertissementApresEnregistrement'];
}

export function useFormulaireModule(o: OptionsFormulaire) {
  const { module, formation, vues } = o;
  const [form, setForm] = useState<EtatFormulaire>(FORMULAIRE_VIDE);
  const [dialogueQuitter, setDialogueQuitter] = useState(false);
  const [enCours, setEnCours] = useState(false);
  // A second click lands before the re-render that disables the button: the ref stops it.
  const enregistrementEnCours = useRef(false);

  function ouvrir(etat: EtatFormulaire) {
    setForm(etat);
    setDialogueQuitter(false);
    o.avantOuverture();
    vues.afficher('formulaire');
  }

  function ouvrirNouveau() {
    if (!o.peutEcrire) return o.signaler("Rôle Lecteur : la création d'enregistrements n'est pas autorisée.");
    ouvrir({ ...FORMULAIRE_VIDE, valeurs: valeursNouvelleFiche(module, lireBrouillon(module, formation), o.auteur) });
  }

  function ouvrirEdition(fiche: Valeurs) {
    if (!o.peutEcrire) return o.signaler("Rôle Lecteur : la modification n'est pas autorisée.");
    ouvrir({
      editionId: String(fiche.id),
      versionBase: Number(fiche.version_enregistrement) || 1,
      valeurs: valeursEdition(module, fiche),
      erreurs: {},
      sale: false,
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

  async function enregistrer(): Promise<boolean> {
    if (enregistrementEnCours.current) return false;
    if (!o.peutEcrire) {
      o.signaler('Rôle Lecteur : enregistrement refusé (lecture seule).');
      return false;
    }
    const erreurs = verifierFiche(module, form.valeurs);
    if (Object.keys(erreurs).length) {
      setForm((f) => ({ ...f, erreurs }));
      setDialogueQuitter(false);
      return false;
    }
    const edition = form.editionId;
    const fiche: Valeurs = { ...calculerChamps(module, form.valeurs), est_exemple: false };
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
      return false;
    }
    if (!edition) effacerBrouillon(module, formation);
    const confirmation = r.message || (edition ? 'Modifications enregistrées.' : 'Enregistrement créé avec succès.');
    o.signaler(confirmation);
    if (o.avertir) {
      // The save is done whatever the check says; a failed check just shows nothing more.
      o.avertir(r.record ?? fiche, (table) => o.chemin.lire(table)).then(
        (a) => a && o.signaler(`${confirmation} ${a}`),
        () => undefined,
      );
    }
    setForm((f) => ({ ...f, erreurs: {}, sale: false, editionId: null }));
    setDialogueQuitter(false);
    vues.setFicheCourante(r.record ?? null);
    o.apresEnregistrement();
    vues.retourListe();
    return true;
  }

  return {
    valeurs: form.valeurs,
    erreurs: form.erreurs,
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
    },
  };
}
