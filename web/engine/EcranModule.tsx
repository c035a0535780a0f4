// The one register screen: list, form and record sheet of any module, driven by its definition.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { capacitesDuRole } from '../access/comptes';
import { enregistrerFichier, texteEnBase64 } from '../documents/fichiers';
import { estTelephone } from '../shell/appareil';
import { texteErreur } from '../shell/hote';
import { calculerChamps, calculerIndicateurs, referenceAffichage, type DefinitionModule, type Valeurs } from './catalogue';
import { dispositionPour } from './ChampsFormulaire';
import { CreationRapide } from './CreationRapide';
import { ecrireCsv, importerCsv, MESSAGE_CSV_ILLISIBLE, nomFichierCsv } from './csv';
import { DialogueNonEnregistre, DialogueSuppression, FeuilleActions } from './Dialogue';
import { cheminMagasin, type CheminEcriture } from './ecriture';
import { FicheDetail } from './FicheDetail';
import {
  changerChamp,
  ecrireBrouillon,
  effacerBrouillon,
  lireBrouillon,
  moduleReference,
  valeursEdition,
  valeursNouvelleFiche,
  verifierFiche,
} from './formulaire';
import { FormulaireFiche } from './FormulaireFiche';
import {
  basculerTri,
  ecrireEtatListe,
  fichesIndicateurs,
  filtrerFiches,
  lireEtatListe,
  ordreChargement,
  texteEnTete,
  texteRecherche,
  TOUS,
  trierFiches,
  type Sens,
} from './liste';
import { ListeFiches } from './ListeFiches';
import { formaterMontant } from './valeurs';
import './module.css';

export type SousVue = 'liste' | 'formulaire' | 'fiche';

export interface EcranModuleProps {
  module: DefinitionModule;
  identifiant: string;
  role: string;
  devise: string;
  structure: object;
  formation: boolean;
  onDirtyChange: (sale: boolean) => void;
  onSousVueChange: (v: SousVue) => void;
  onFormationDemandee: (moduleId: string) => void;
  onDonneesChangees: () => void;
  /** Read and write path; the record store when absent. Keep it stable: a new object reloads the list. */
  chemin?: CheminEcriture;
}

interface EtatFormulaire {
  editionId: string | null;
  versionBase: number;
  valeurs: Valeurs;
  erreurs: Record<string, string>;
  sale: boolean;
}

const FORMULAIRE_VIDE: EtatFormulaire = { editionId: null, versionBase: 1, valeurs: {}, erreurs: {}, sale: false };

function mesurerFenetre() {
  const grossier = typeof window.matchMedia === 'function' && window.matchMedia('(pointer: coarse)').matches;
  return { largeur: window.innerWidth, telephone: estTelephone(window.innerWidth, window.innerHeight, grossier) };
}

function useFenetre() {
  const [f, setF] = useState(mesurerFenetre);
  useEffect(() => {
    const maj = () =>
      setF((a) => {
        const n = mesurerFenetre();
        return n.largeur === a.largeur && n.telephone === a.telephone ? a : n;
      });
    window.addEventListener('resize', maj);
    window.addEventListener('orientationchange', maj);
    return () => {
      window.removeEventListener('resize', maj);
      window.removeEventListener('orientationchange', maj);
    };
  }, []);
  return f;
}

/** Builds the search texts in small idle slices, so that the first keystroke finds them ready. */
function prechaufferRecherche(fiches: readonly Valeurs[]) {
  let i = 0;
  const tranche = () => {
    const fin = Math.min(fiches.length, i + 400);
    for (; i < fin; i++) texteRecherche(fiches[i]);
    if (i < fiches.length) setTimeout(tranche, 0);
  };
  setTimeout(tranche, 0);
}

export function EcranModule(props: EcranModuleProps) {
  const { module, devise, formation, identifiant } = props;
  const droits = capacitesDuRole(props.role);
  const chemin = useMemo(
    () => props.chemin ?? cheminMagasin(identifiant, formation),
    [props.chemin, identifiant, formation],
  );
  const { largeur, telephone } = useFenetre();

  const [fiches, setFiches] = useState<Valeurs[]>([]);
  const [references, setReferences] = useState<Record<string, Valeurs[]>>({});
  const [chargement, setChargement] = useState(true);
  const [initial] = useState(() => lireEtatListe(module));
  const [recherche, setRecherche] = useState(initial.recherche);
  const [filtreStatut, setFiltreStatut] = useState(initial.filtreStatut);
  const [triColonne, setTriColonne] = useState<string | null>(initial.triColonne);
  const [triSens, setTriSens] = useState<Sens>(initial.triSens);
  const [selection, setSelection] = useState<string[]>([]);
  const [vue, setVue] = useState<SousVue>('liste');
  const [ficheCourante, setFicheCourante] = useState<Valeurs | null>(null);
  const [message, setMessage] = useState('');
  const [feuille, setFeuille] = useState<Valeurs | null>(null);
  const [suppression, setSuppression] = useState<{ ids: string[]; libelle: string } | null>(null);
  const [suppressionEnCours, setSuppressionEnCours] = useState(false);
  const [outils, setOutils] = useState(false);
  const [form, setForm] = useState<EtatFormulaire>(FORMULAIRE_VIDE);
  const [dialogueQuitter, setDialogueQuitter] = useState(false);
  const [creationRapide, setCreationRapide] = useState<string | null>(null);
  const scrollAttendu = useRef<number | null>(null);
  const lecture = useRef(0);
  const fichierCsv = useRef<HTMLInputElement>(null);

  // ---------- loading ----------

  const charger = useCallback(async (): Promise<Record<string, Valeurs[]> | null> => {
    const n = ++lecture.current;
    setChargement(true);
    let lues: Valeurs[] = [];
    try {
      lues = ordreChargement(await chemin.lire(module.table));
    } catch (e) {
      // An empty list would read as "nothing recorded": say the read failed instead.
      if (n === lecture.current) setMessage(`Lecture des données locales impossible : ${texteErreur(e)}`);
    }
    const refs: Record<string, Valeurs[]> = {};
    for (const c of module.champs) {
      if (c.type !== 'reference' || !c.reference || refs[c.reference]) continue;
      try {
        refs[c.reference] = await chemin.lire(c.reference);
      } catch {
        refs[c.reference] = [];
      }
    }
    if (n !== lecture.current) return null;
    prechaufferRecherche(lues);
    setFiches(lues);
    setReferences(refs);
    setChargement(false);
    return refs;
  }, [chemin, module]);

  // Opening a module (and switching practice mode) starts from a clean list with its remembered state.
  useEffect(() => {
    const e = lireEtatListe(module);
    setVue('liste');
    setForm(FORMULAIRE_VIDE);
    setFicheCourante(null);
    setSelection([]);
    setMessage('');
    setFeuille(null);
    setSuppression(null);
    setDialogueQuitter(false);
    setCreationRapide(null);
    setOutils(false);
    setRecherche(e.recherche);
    setFiltreStatut(e.filtreStatut);
    setTriColonne(e.triColonne);
    setTriSens(e.triSens);
    scrollAttendu.current = e.scrollY;
    void charger();
  }, [module.id, formation]);

  // A new read path (fresh shared data on a secondary device) reloads in place.
  const cheminInitial = useRef(chemin);
  useEffect(() => {
    if (chemin !== cheminInitial.current) {
      cheminInitial.current = chemin;
      void charger();
    }
  }, [chemin, charger]);

  useEffect(() => {
    ecrireEtatListe(module.id, { recherche, filtreStatut, triColonne, triSens });
  }, [module.id, recherche, filtreStatut, triColonne, triSens]);

  useEffect(() => props.onSousVueChange(vue), [vue]);
  const saleSignale = vue === 'formulaire' && form.sale;
  useEffect(() => props.onDirtyChange(saleSignale), [saleSignale]);

  // Back on the list, the page returns to where the user left it once the rows exist again.
  useLayoutEffect(() => {
    if (vue === 'liste' && !chargement && scrollAttendu.current !== null) {
      window.scrollTo(0, scrollAttendu.current);
      scrollAttendu.current = null;
    }
  });

  // ---------- shown records ----------

  const triees = useMemo(() => trierFiches(module, fiches, triColonne, triSens), [module, fiches, triColonne, triSens]);
  const affichees = useMemo(
    () => filtrerFiches(module, triees, recherche, filtreStatut),
    [module, triees, recherche, filtreStatut],
  );
  const indicateurs = useMemo(() => {
    const valeurs = calculerIndicateurs(module, fichesIndicateurs(affichees));
    return module.indicateurs.map((ind, i) => (ind.estMontant ? formaterMontant(valeurs[i], devise) : String(valeurs[i])));
  }, [module, affichees, devise]);

  // ---------- views ----------

  const memoriserPosition = () => {
    ecrireEtatListe(module.id, { recherche, filtreStatut, triColonne, triSens, scrollY: window.scrollY });
  };
  const retourListe = () => {
    setVue('liste');
    scrollAttendu.current = lireEtatListe(module).scrollY;
  };

  function ouvrirNouveau() {
    if (!droits.peutEcrire) {
      setMessage("Rôle Lecteur : la création d'enregistrements n'est pas autorisée.");
      return;
    }
    if (vue === 'liste') memoriserPosition();
    setForm({ ...FORMULAIRE_VIDE, valeurs: valeursNouvelleFiche(module, lireBrouillon(module, formation)) });
    setDialogueQuitter(false);
    setCreationRapide(null);
    setVue('formulaire');
  }

  function ouvrirEdition(fiche: Valeurs) {
    if (!droits.peutEcrire) {
      setMessage("Rôle Lecteur : la modification n'est pas autorisée.");
      return;
    }
    if (vue === 'liste') memoriserPosition();
    setForm({
      editionId: String(fiche.id),
      versionBase: Number(fiche.version_enregistrement) || 1,
      valeurs: valeursEdition(module, fiche),
      erreurs: {},
      sale: false,
    });
    setDialogueQuitter(false);
    setCreationRapide(null);
    setFeuille(null);
    setVue('formulaire');
  }

  function ouvrirFiche(fiche: Valeurs) {
    if (vue === 'liste') memoriserPosition();
    setFicheCourante(fiche);
    setFeuille(null);
    setVue('fiche');
  }

  function changer(cle: string, valeur: unknown, refs: Record<string, Valeurs[]> = references) {
    setForm((f) => {
      const valeurs = changerChamp(module, f.valeurs, cle, valeur, refs);
      if (!f.editionId) ecrireBrouillon(module, formation, valeurs);
      return { ...f, valeurs, sale: true };
    });
  }

  function quitter(force = false) {
    if (!force && vue === 'formulaire' && form.sale) {
      setDialogueQuitter(true);
      return;
    }
    setForm((f) => ({ ...f, sale: false, editionId: null }));
    setDialogueQuitter(false);
    retourListe();
  }

  async function enregistrer(): Promise<boolean> {
    if (!droits.peutEcrire) {
      setMessage('Rôle Lecteur : enregistrement refusé (lecture seule).');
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
    let r;
    try {
      r = await chemin.ecrire(module.table, fiche, edition ? form.versionBase : undefined);
    } catch {
      r = { ok: false };
    }
    if (!r.ok) {
      setMessage(r.message || 'Enregistrement non appliqué.');
      setDialogueQuitter(false);
      if (r.conflit) {
        setForm((f) => ({ ...f, sale: false, editionId: null }));
        retourListe();
      }
      return false;
    }
    if (!edition) effacerBrouillon(module, formation);
    setMessage(r.message || (edition ? 'Modifications enregistrées.' : 'Enregistrement créé avec succès.'));
    setForm((f) => ({ ...f, erreurs: {}, sale: false, editionId: null }));
    setDialogueQuitter(false);
    setFicheCourante(r.record ?? null);
    void charger();
    props.onDonneesChangees();
    retourListe();
    return true;
  }

  // ---------- deletion ----------

  function demanderSuppression(ids: string[], libelle: string) {
    if (!droits.peutSupprimer) {
      setMessage("Votre rôle ne permet pas la suppression d'enregistrements.");
      return;
    }
    setFeuille(null);
    setSuppression({ ids, libelle });
  }

  async function confirmerSuppression() {
    if (!suppression) return;
    const { ids } = suppression;
    setSuppressionEnCours(true);
    let r;
    try {
      r = await chemin.supprimer(module.table, ids);
    } catch (e) {
      r = { ok: false, n: 0, message: `Suppression impossible : ${texteErreur(e)}` };
    }
    setSuppressionEnCours(false);
    setSuppression(null);
    void charger();
    if (r.n > 0) props.onDonneesChangees();
    if (!r.ok) {
      setMessage(r.message ?? 'Suppression refusée.');
      return;
    }
    setSelection((s) => s.filter((id) => !ids.includes(id)));
    if (vue === 'fiche' && ficheCourante && ids.includes(String(ficheCourante.id))) {
      setFicheCourante(null);
      retourListe();
    }
    setMessage(`${r.n} élément(s) supprimé(s) définitivement.`);
  }

  // ---------- CSV ----------

  async function exporterCsv() {
    setOutils(false);
    const lignes = affichees;
    if (!lignes.length) return;
    const r = await enregistrerFichier(nomFichierCsv(module), 'text/csv;charset=utf-8', texteEnBase64(ecrireCsv(module, lignes)), false);
    setMessage(r.ok ? `${lignes.length} ligne(s) CSV exportée(s). ${r.message}` : r.message);
  }

  async function importerFichier(fichier: File | undefined) {
    setOutils(false);
    if (!fichier) return;
    if (!droits.peutEcrire) {
      setMessage('Rôle Lecteur : import CSV refusé.');
      return;
    }
    let texte: string;
    try {
      texte = await fichier.text();
    } catch {
      setMessage(MESSAGE_CSV_ILLISIBLE);
      return;
    }
    const r = await importerCsv(module, texte, chemin);
    void charger();
    if (r.n > 0) props.onDonneesChangees();
    setMessage(r.message);
  }

  // ---------- back event ----------

  const retour = useRef<(e: Event) => void>(() => {});
  retour.current = (e: Event) => {
    const consommer = () => e.preventDefault();
    if (dialogueQuitter) return (setDialogueQuitter(false), consommer());
    if (outils) return (setOutils(false), consommer());
    if (suppression) return (setSuppression(null), consommer());
    if (creationRapide) return (setCreationRapide(null), consommer());
    if (feuille) return (setFeuille(null), consommer());
    if (vue !== 'liste') return (quitter(), consommer());
  };
  useEffect(() => {
    const ecouter = (e: Event) => retour.current(e);
    window.addEventListener('velmor-back-module', ecouter);
    return () => window.removeEventListener('velmor-back-module', ecouter);
  }, []);

  // ---------- rendering ----------

  const cibleRapide = creationRapide ? moduleReference(module.champs.find((c) => c.cle === creationRapide)!) : undefined;
  const titreBarre =
    vue === 'formulaire'
      ? `${form.editionId ? 'Modifier' : 'Nouveau'} · ${module.objetCentral}`
      : `Fiche · ${module.objetCentral}`;

  return (
    <section className={`velmor-module${telephone ? ' velmor-module-telephone' : ''}`} aria-label={module.nom}>
      {telephone && vue !== 'liste' && (
        <div className="velmor-barre-contextuelle">
          <button type="button" className="velmor-bouton discret" onClick={() => quitter()}>
            Retour
          </button>
          <h2 className="velmor-barre-contextuelle-titre">{titreBarre}</h2>
          <button type="button" className="velmor-bouton discret" onClick={() => quitter()}>
            {vue === 'fiche' ? 'Fermer' : 'Annuler'}
          </button>
        </div>
      )}

      <header className="velmor-module-tete">
        <div>
          <h1 className="velmor-module-titre">{module.nom}</h1>
          <p className="velmor-module-compte">{texteEnTete(affichees, droits.peutEcrire)}</p>
        </div>
        {vue !== 'liste' && !telephone && (
          <button type="button" className="velmor-bouton" onClick={() => quitter()}>
            Retour à la liste
          </button>
        )}
        {vue === 'liste' && telephone && (
          <button type="button" className="velmor-bouton" aria-expanded={outils} onClick={() => setOutils((o) => !o)}>
            {`Outils ${outils ? '▴' : '▾'}`}
          </button>
        )}
        {vue === 'liste' && (!telephone || outils) && (
          <div className="velmor-outils">
            {droits.peutEcrire && (
              <>
                <button type="button" className="velmor-bouton" onClick={() => fichierCsv.current?.click()}>
                  Importer CSV
                </button>
                <input
                  ref={fichierCsv}
                  type="file"
                  accept=".csv,text/csv"
                  hidden
                  data-testid="fichier-csv"
                  onChange={(e) => {
                    const f = e.target.files?.[0];
                    // Reset so that choosing the same file again fires a change.
                    e.target.value = '';
                    void importerFichier(f);
                  }}
                />
              </>
            )}
            <button type="button" className="velmor-bouton" disabled={affichees.length === 0} onClick={() => void exporterCsv()}>
              CSV
            </button>
          </div>
        )}
      </header>

      {message && (
        <div className="velmor-message" role="status">
          <span>{message}</span>
          <button type="button" className="velmor-bouton discret" onClick={() => setMessage('')}>
            Fermer
          </button>
        </div>
      )}

      {vue === 'liste' && (
        <ListeFiches
          module={module}
          devise={devise}
          telephone={telephone}
          chargement={chargement}
          total={fiches.length}
          affichees={affichees}
          indicateurs={indicateurs}
          recherche={recherche}
          filtreStatut={filtreStatut}
          triColonne={triColonne}
          triSens={triSens}
          selection={selection}
          peutEcrire={droits.peutEcrire}
          peutSupprimer={droits.peutSupprimer}
          onRecherche={setRecherche}
          onFiltre={setFiltreStatut}
          onTri={(cle) => {
            const t = basculerTri(triColonne, triSens, cle);
            setTriColonne(t.triColonne);
            setTriSens(t.triSens);
          }}
          onEffacerFiltres={() => {
            setRecherche('');
            setFiltreStatut(TOUS);
          }}
          onSelection={setSelection}
          onNouveau={ouvrirNouveau}
          onOuvrir={ouvrirFiche}
          onModifier={ouvrirEdition}
          onActions={setFeuille}
          onSupprimerSelection={() => demanderSuppression(selection, `${selection.length} élément(s) sélectionné(s)`)}
        />
      )}

      {vue === 'formulaire' && (
        <FormulaireFiche
          module={module}
          valeurs={calculerChamps(module, form.valeurs)}
          erreurs={form.erreurs}
          edition={form.editionId !== null}
          formation={formation}
          devise={devise}
          disposition={dispositionPour(largeur)}
          peutEcrire={droits.peutEcrire}
          fichesReferencees={references}
          onChange={(cle, v) => changer(cle, v)}
          onEnregistrer={() => void enregistrer()}
          onAnnuler={() => quitter()}
          onEntrainer={() => props.onFormationDemandee(module.id)}
          onCreationRapide={setCreationRapide}
        />
      )}

      {vue === 'fiche' && ficheCourante && (
        <FicheDetail
          module={module}
          fiche={ficheCourante}
          devise={devise}
          peutEcrire={droits.peutEcrire}
          peutSupprimer={droits.peutSupprimer}
          onModifier={() => ouvrirEdition(ficheCourante)}
          onSupprimer={() => demanderSuppression([String(ficheCourante.id)], `cette fiche (${module.objetCentral})`)}
        />
      )}

      {feuille && (
        <FeuilleActions
          titre={referenceAffichage(feuille)}
          peutEcrire={droits.peutEcrire}
          peutSupprimer={droits.peutSupprimer}
          onFermer={() => setFeuille(null)}
          onOuvrir={() => ouvrirFiche(feuille)}
          onModifier={() => ouvrirEdition(feuille)}
          onSupprimer={() => demanderSuppression([String(feuille.id)], referenceAffichage(feuille))}
        />
      )}

      {suppression && (
        <DialogueSuppression
          libelle={suppression.libelle}
          enCours={suppressionEnCours}
          onAnnuler={() => setSuppression(null)}
          onConfirmer={() => void confirmerSuppression()}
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
            void charger().then((refs) => changer(cle, reference, refs ?? references));
            props.onDonneesChangees();
            setMessage(msg || `${cibleRapide.objetCentral} « ${reference} » créé et sélectionné.`);
          }}
        />
      )}

      {dialogueQuitter && (
        <DialogueNonEnregistre
          onContinuer={() => setDialogueQuitter(false)}
          onAbandonner={() => quitter(true)}
          onEnregistrer={() => void enregistrer()}
        />
      )}
    </section>
  );
}

export default EcranModule;
