// Document actions of the register screen: orientations, table layout preferences and alignment
// mode, the A4 preview, PDF export, print, blank form and the WhatsApp summary of a record.
import { useMemo, useRef, useState } from 'react';
import { texteErreur, texteOuVide } from '../texte';
import type { Structure } from '../profile/structure';
import {
  avecSurcharge,
  ecrirePreferences,
  LIGNE_ENTETE,
  lirePreferences,
  preferencesParDefaut,
  type PreferencesTableau,
  type Surcharge,
} from '../documents/alignement';
import {
  descriptionFiche,
  descriptionListe,
  messageDocument,
  nomFichierDocument,
  titreListe,
  titreSelection,
  type DescriptionDocument,
} from '../documents/description';
import { exporterPdf, genererFicheVierge, genererPdfApercu, imprimerDocument } from '../documents/pdf';
import { lireOrientations, memoriserOrientation, type Orientation } from '../documents/orientation';
import { ouvrirWhatsApp, resumeFiche } from '../documents/whatsapp';
import { champParCle, type DefinitionModule, type Valeurs } from '../engine/modele';

export type Portee = 'cellule' | 'colonne';

export interface CibleAlignement {
  /** A record id, or the header row. */
  ligne: string;
  colonne: string;
  /** Row number from 1; 0 for the header. */
  numero: number;
}

type TypeApercu = 'liste' | 'fiche';

interface Apercu {
  type: TypeApercu;
  fiches: readonly Valeurs[];
  titre: string;
}

export function useDocumentsModule(o: {
  module: DefinitionModule;
  structure: Structure;
  signaler: (message: string) => void;
}) {
  const { module, structure, signaler } = o;
  const [orientations, setOrientations] = useState(() => lireOrientations());
  const [listeChangee, setListeChangee] = useState(false);
  const [preferences, setPreferences] = useState<PreferencesTableau>(() => lirePreferences(module.id));
  const [modeAlignement, setModeAlignement] = useState(false);
  const [cible, setCible] = useState<CibleAlignement | null>(null);
  const [portee, setPortee] = useState<Portee>('cellule');
  const [apercu, setApercu] = useState<Apercu | null>(null);
  const occupe = useRef(false);

  const orientationDe = (type: TypeApercu) => (type === 'liste' ? orientations.liste : orientations.fiche);

  function decrire(a: Apercu, orientation = orientationDe(a.type)): DescriptionDocument {
    if (a.type === 'fiche' && a.fiches.length === 1) return descriptionFiche(module, a.fiches[0], structure, orientation);
    return descriptionListe(module, a.fiches, structure, orientation, preferences, a.titre);
  }

  /** One document at a time: a second click while one is being made does nothing. */
  async function seul(texteErreurPrefixe: string, f: () => Promise<string>) {
    if (occupe.current) return;
    occupe.current = true;
    signaler('Préparation du document A4…');
    try {
      signaler(await f());
    } catch (e) {
      signaler(`${texteErreurPrefixe}${texteErreur(e)}`);
    } finally {
      occupe.current = false;
    }
  }

  const exporter = (a: Apercu, ouvrirApres = false) =>
    seul('Erreur export PDF : ', async () => {
      const d = decrire(a);
      const r = await exporterPdf(d, nomFichierDocument(module, d.orientation!), ouvrirApres);
      return messageDocument('export', r, d.orientation!);
    });

  const imprimer = (a: Apercu) =>
    seul('Erreur impression : ', async () => {
      const d = decrire(a);
      return messageDocument('impression', await imprimerDocument(d), d.orientation!);
    });

  // Described once per change: the preview measures and paginates again for every new description.
  const apercuDecrit = useMemo(() => (apercu ? decrire(apercu) : null), [apercu, orientations, preferences, structure, module]);

  const fiche = (f: Valeurs): Apercu => ({ type: 'fiche', fiches: [f], titre: module.objetCentral });

  return {
    orientations,
    listeChangee,
    preferences,
    modeAlignement,
    cible,
    portee,
    apercu: apercuDecrit,
    apercuUnique: apercu?.fiches.length === 1 ? apercu.fiches[0] : null,

    /** A module opened afresh: its own preferences, no alignment mode, orientations read again. */
    reinitialiser() {
      setOrientations(lireOrientations());
      setListeChangee(false);
      setPreferences(lirePreferences(module.id));
      setModeAlignement(false);
      setCible(null);
      setPortee('cellule');
      setApercu(null);
    },

    changerOrientationListe(or: Orientation) {
      setOrientations(memoriserOrientation('liste', or));
      setListeChangee(true);
    },
    changerOrientationFiche(or: Orientation) {
      setOrientations(memoriserOrientation('fiche', or));
    },

    apercuListe(fiches: readonly Valeurs[]) {
      if (fiches.length) setApercu({ type: 'liste', fiches, titre: titreListe(module) });
    },
    apercuFiche(f: Valeurs) {
      setApercu(fiche(f));
    },
    fermerApercu() {
      setApercu(null);
    },
    exporterSelection(fiches: readonly Valeurs[]) {
      if (fiches.length) void exporter({ type: 'liste', fiches, titre: titreSelection(module) });
    },
    exporterFiche(f: Valeurs) {
      void exporter(fiche(f));
    },
    imprimerFiche(f: Valeurs) {
      void imprimer(fiche(f));
    },
    ficheVierge() {
      void seul('Erreur export PDF : ', async () => {
        const r = await genererFicheVierge(module, structure, listeChangee ? orientations.liste : undefined);
        return messageDocument('vierge', r, r.orientation);
      });
    },
    async whatsappFiche(f: Valeurs) {
      await ouvrirWhatsApp(resumeFiche(module, f, texteOuVide(structure.nomOrganisme), structure.devise));
      signaler('WhatsApp ouvert avec le récapitulatif de la fiche.');
    },

    // The preview's own actions act on what it shows.
    apercuOrientation(or: Orientation) {
      if (!apercu) return;
      setOrientations(memoriserOrientation(apercu.type, or));
    },
    apercuPdf: () => genererPdfApercu(decrire(apercu!)),
    apercuImprimer: () => imprimer(apercu!),
    apercuEnregistrer: (ouvrirApres: boolean) => exporter(apercu!, ouvrirApres),
    apercuNomFichier: () => (apercu ? `${module.id}-${orientationDe(apercu.type)}.pdf` : undefined),

    // ---------- alignment mode ----------
    basculerAlignement(premiere: Valeurs | undefined) {
      const actif = !modeAlignement;
      setModeAlignement(actif);
      if (actif && !cible && premiere) {
        setCible({ ligne: texteOuVide(premiere.id), colonne: module.colonnes[0], numero: 1 });
        setPortee('cellule');
      }
    },
    /** A header (ligne null) targets its column; a body cell targets that cell. */
    cibler(ligne: Valeurs | null, colonne: string, numero: number, activer = false) {
      setCible({ ligne: ligne ? texteOuVide(ligne.id) : LIGNE_ENTETE, colonne, numero: ligne ? numero : 0 });
      setPortee(ligne ? 'cellule' : 'colonne');
      if (activer) setModeAlignement(true);
    },
    setPortee,
    choisirAlignement(ajout: Surcharge) {
      let p: PreferencesTableau;
      if (!cible) {
        if (!ajout.pad) return;
        p = { ...preferences, densiteGlobale: ajout.pad };
      } else {
        p = avecSurcharge(preferences, portee === 'colonne' ? { colonne: cible.colonne } : { colonne: cible.colonne, ligne: cible.ligne }, ajout);
      }
      setPreferences(ecrirePreferences(module.id, p));
    },
    reinitialiserAlignement() {
      setPreferences(ecrirePreferences(module.id, preferencesParDefaut()));
    },
    libelleCible(): string {
      if (!cible) return 'Cliquez sur une cellule du tableau';
      const libelle = champParCle(module, cible.colonne)?.libelle ?? cible.colonne;
      return cible.ligne === LIGNE_ENTETE ? `En-tête · ${libelle}` : `Ligne ${cible.numero} · ${libelle}`;
    },
  };
}

export type DocumentsModule = ReturnType<typeof useDocumentsModule>;
