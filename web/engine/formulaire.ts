// Pure logic of the record form: presentation texts, row layout, defaults, field changes and save
// checks. Components only wire state to these functions; drafts are kept by brouillons.ts.

import { texteOuVide } from '../texte';
import { fichesNommees, moduleParTable, referenceAffichage } from './catalogue';
import { codeLibre } from './codes';
import { normaliser } from './liste';
import {
  calculerChamps,
  erreurSolde,
  champsDeGrille,
  estArgentSelonMots,
  estObligatoire,
  valeursParDefaut,
  type DefinitionChamp,
  type DefinitionModule,
  type Valeurs,
} from './modele';
import { erreurLignes } from './lignes';
import { erreurTelephone, nombre, validerDate, verifierNombre } from './valeurs';

// ---------- presentation ----------

const estTelephone = (cle: string) => /telephone|tel|whatsapp/.test(cle);

const MOTS_ARGENT_FORMULAIRE = ['montant', 'solde', 'total', 'part_', 'reste', 'arriere', 'avance', 'cout', 'prix'];

/** Money in the form's sense (currency suffix on the label); not the same words as `estMonetaire`, on purpose. */
export function estArgentFormulaire(c: DefinitionChamp): boolean {
  return estArgentSelonMots(c, MOTS_ARGENT_FORMULAIRE, ['moyenne', 'pct', 'pourcent']);
}

export function libellePresentation(c: DefinitionChamp, devise: string): string {
  return estArgentFormulaire(c) ? `${c.libelle} (${devise})` : c.libelle;
}

/** Fixed sample number shown in telephone inputs. */
export const TELEPHONE_EXEMPLE = '+242 06 612 34 56';

export function placeholderChamp(c: DefinitionChamp): string {
  if (c.type === 'montant') return 'Ex. 25 000';
  if (c.type === 'entier') return 'Ex. 1';
  if (estTelephone(c.cle)) return `Ex. ${TELEPHONE_EXEMPLE}`;
  if (c.type === 'textarea') return 'Précisions ou notes (facultatif)';
  return `Saisir ${c.libelle.toLowerCase()}`;
}

export function aideChamp(c: DefinitionChamp): string {
  switch (c.type) {
    case 'montant':
      return 'Chiffres uniquement (espaces auto)';
    case 'calcule':
      return 'Calcul automatique en temps réel';
    case 'select':
    case 'statut':
      return 'Choisir une option';
    case 'textarea':
      return 'Notes facultatives';
    default:
      return `Renseigner : ${c.libelle.toLowerCase()}`;
  }
}

export const infobulleChamp = (c: DefinitionChamp) => `${c.libelle} — ${aideChamp(c)}`;

export function typeSaisie(c: DefinitionChamp): { type: string; inputMode?: 'numeric' | 'tel' } {
  if (c.type === 'entier' || c.type === 'montant') return { type: 'text', inputMode: 'numeric' };
  if ((c.type === 'texte' || c.type === 'reference') && estTelephone(c.cle)) return { type: 'tel', inputMode: 'tel' };
  return { type: 'text' };
}

// ---------- wide-screen layout ----------

export type Profil = 'plein' | 'compact' | 'modere' | 'genereux' | 'etendu';

function contientMot(libelle: string, mots: readonly string[]): boolean {
  const t = normaliser(libelle);
  return mots.some((m) => new RegExp(`(^|[^a-z0-9])${normaliser(m)}($|[^a-z0-9])`).test(t));
}

const RE_PLEIN = /(observations?|commentaires?|remarques?|notes?_?long|description_?long|protocole|programme_?detail|consignes|bibliographie)/i;
const RE_COMPACT =
  /^(age|coefficient|coef|credits?(_ects|_valides)?|seuil(_alerte|_mini)?|nb_[a-z0-9_]+|nombre_[a-z0-9_]+|quantite(_stock)?|qte|effectif(_presents)?|nouveaux_visiteurs|taille_foyer|duree(_jours|_minutes)?|heures(_prevues)?|temps_compose|note(_obtenue|_visee)?|taux|pourcent(age)?|rang|etage|places|chambres|pax|score|code_postal|cp)$/i;
const RE_ENTIER_LARGE = /(kilometr|compteur|annee|surface|superficie|montant|prix|cout|valeur|budget|solde|reste|verse|attendu|salaire|loyer|taxe)/i;
const RE_CODE = /^(code|ref|reference|numero|num|matricule)(_|$)/i;
const RE_ETENDU =
  /(nom_complet|nom_prenom|client_nom|patient_nom|conducteur_nom|nom_patient|nom_client|nom_fidele|nom_organisme|nom_structure|signataire_nom|chauffeur|beneficiaire|employe|salarie|fidele|responsable|prescripteur|enseignant|designation|intitule|libelle|motif|sujet|theme|objet|formation|matiere|medicament|article|prestation|evenement|email|courriel)/i;
const RE_LIEU =
  /(adresse|rue|avenue|boulevard|voie|lieu|emplacement|etablissement|universite|centre|organisme|prestataire|fournisseur|grossiste|bailleur|compagnie|hotel|destination|consulat|departement|ministere|classe_therapeutique|categorie|rubrique|poste|volet|bloc|service|guichet|chapitre|procedure|itineraire|trajet|bien|logement|immeuble|fonction|signataire_fonction|mutuelle|entite)/i;
const RE_MODERE =
  /(ville|commune|localite|quartier|cellule|pays|zone|telephone|tel|whatsapp|date|statut|etat|mode_|sens|type_|session|serie|niveau|salle|amphi|rayon|creneau|plaque|immatriculation|lot|code|ref|reference|numero|num|matricule|civilite|sexe|genre|pin|identifiant|kilometr|surface|superficie)/i;

export function profilChamp(c: DefinitionChamp): { profil: Profil; poids: number } {
  const k = c.cle;
  if (c.type === 'textarea' || RE_PLEIN.test(k)) return { profil: 'plein', poids: 100 };
  if (RE_COMPACT.test(k) || contientMot(c.libelle, ['âge'])) return { profil: 'compact', poids: 10 };
  if (c.type === 'entier' && !RE_ENTIER_LARGE.test(k)) return { profil: 'compact', poids: 10 };
  if (['date', 'montant', 'calcule', 'statut'].includes(c.type)) return { profil: 'modere', poids: 20 };
  if (RE_CODE.test(k) || c.type === 'reference') return { profil: 'modere', poids: 20 };
  if (c.type === 'select') {
    const long = (c.options ?? []).some((o) => o.length > 24) || RE_LIEU.test(k);
    return long ? { profil: 'genereux', poids: 30 } : { profil: 'modere', poids: 20 };
  }
  if (RE_ETENDU.test(k) || contientMot(c.libelle, ['nom complet'])) return { profil: 'etendu', poids: 40 };
  if (RE_LIEU.test(k) || contientMot(c.libelle, ['adresse'])) return { profil: 'genereux', poids: 30 };
  if (RE_MODERE.test(k) || contientMot(c.libelle, ['ville', 'commune', 'localité', 'téléphone']))
    return { profil: 'modere', poids: 20 };
  if (c.court) return { profil: 'modere', poids: 20 };
  return { profil: 'genereux', poids: 30 };
}

export interface CaseLigne {
  cle: string;
  poids: number;
  pourcent: number;
  compact: boolean;
}

/** Rows of the wide form (768 px and more) with each field's share of the row. */
export function lignesLarges(tous: readonly DefinitionChamp[]): CaseLigne[][] {
  const champs = champsDeGrille(tous);
  type C = { cle: string; poids: number; compact: boolean };
  const lignes: C[][] = [];
  let courante: C[] = [];
  const fermer = () => {
    if (courante.length) lignes.push(courante);
    courante = [];
  };
  for (const c of champs) {
    const { profil, poids } = profilChamp(c);
    const k = { cle: c.cle, poids, compact: profil === 'compact' };
    if (poids === 100) {
      fermer();
      lignes.push([k]);
      continue;
    }
    const somme = courante.reduce((s, x) => s + x.poids, 0);
    if (courante.length >= 4 || somme + poids > 100) fermer();
    courante.push(k);
  }
  fermer();

  // A lone narrow field at the start of a row looks stranded: pull it up or borrow a neighbour.
  for (let i = 1; i < lignes.length; i++) {
    const ligne = lignes[i];
    const prec = lignes[i - 1];
    if (ligne.length !== 1 || ligne[0].poids > 30 || prec[0].poids === 100) continue;
    const sommePrec = prec.reduce((s, x) => s + x.poids, 0);
    if (prec.length < 4 && sommePrec + ligne[0].poids <= 115) {
      prec.push(ligne[0]);
      lignes.splice(i, 1);
      i--;
    } else if (prec.length >= 2) {
      ligne.unshift(prec.pop()!);
    }
  }
  return lignes.map((l) => {
    const p = pourcentages(l.map((x) => x.poids));
    return l.map((x, j) => ({ ...x, pourcent: p[j] }));
  });
}

/** Weights → whole percentages summing to 100 (largest remainders, at least 10 each). */
export function pourcentages(poids: readonly number[]): number[] {
  if (poids.length === 1) return [100];
  const somme = poids.reduce((s, x) => s + x, 0);
  if (somme === 100) return [...poids];
  const exacts = poids.map((w) => (w * 100) / somme);
  const p = exacts.map((x) => Math.max(10, Math.floor(x)));
  let total = p.reduce((s, x) => s + x, 0);
  const idx = poids.map((_, i) => i);
  if (total < 100) {
    const ordre = [...idx].sort((a, b) => {
      const fa = exacts[a] - Math.floor(exacts[a]);
      const fb = exacts[b] - Math.floor(exacts[b]);
      return fb - fa || poids[b] - poids[a] || a - b;
    });
    for (let k = 0; total < 100; k++, total++) p[ordre[k % ordre.length]]++;
  } else if (total > 100) {
    for (let passe = 0; passe < 4 && total > 100; passe++) {
      const ordre = [...idx].sort((a, b) => p[b] - p[a] || a - b);
      for (const i of ordre) {
        if (total <= 100) break;
        if (p[i] > 10) {
          p[i]--;
          total--;
        }
      }
    }
  }
  return p;
}

// ---------- phone layout ----------

/** Estimated rendered width of a label in em, to decide whether it fits half a phone row. */
export function largeurLibelle(texte: string): number {
  let l = 0;
  for (const ch of texte) {
    if ('MW@#%'.includes(ch)) l += 0.92;
    else if (/[A-ZÀÂÄÇÉÈÊËÎÏÔÖÙÛÜ]/.test(ch)) l += 0.68;
    else if (ch === 'm' || ch === 'w') l += 0.78;
    else if ("il1!.,;:'’|()[] ".includes(ch)) l += 0.32;
    else if ('frtj-/'.includes(ch)) l += 0.42;
    else l += 0.56;
  }
  return Math.round(l * 100) / 100;
}

export function peutEtreDemi(c: DefinitionChamp, devise: string): boolean {
  if (c.type === 'reference') return false;
  const typeOk =
    ['date', 'montant', 'entier', 'calcule', 'statut'].includes(c.type) ||
    (c.type === 'select' && (c.options ?? []).every((o) => o.length <= 20)) ||
    (c.type === 'texte' && c.court);
  if (!typeOk) return false;
  const libelle = libellePresentation(c, devise) + (c.obligatoire ? ' *' : '');
  return largeurLibelle(libelle) <= 8.6;
}

/** Rows of the phone form: pairs of half-width fields, every other field alone. */
export function lignesTelephone(tous: readonly DefinitionChamp[], devise: string): string[][] {
  const champs = champsDeGrille(tous);
  const lignes: string[][] = [];
  for (let i = 0; i < champs.length; i++) {
    const c = champs[i];
    const suivant = champs[i + 1];
    if (suivant && peutEtreDemi(c, devise) && peutEtreDemi(suivant, devise)) {
      lignes.push([c.cle, suivant.cle]);
      i++;
    } else lignes.push([c.cle]);
  }
  return lignes;
}

// ---------- opening and changes ----------

const vide = (v: unknown) => texteOuVide(v).trim() === '';

/** Values of a new form: the draft's non-empty values over the module's defaults. */
export function valeursNouvelleFiche(module: DefinitionModule, brouillon: Valeurs | null, auteur = ''): Valeurs {
  const defaut = valeursParDefaut(module, auteur);
  const v: Valeurs = {};
  for (const c of module.champs) {
    const d = brouillon?.[c.cle];
    v[c.cle] = vide(d) ? defaut[c.cle] : d;
  }
  return v;
}

/**
 * A restored draft keeps its automatic codes, except one that another record took meanwhile: that
 * field gets a fresh code no record holds.
 */
export function codesLibresBrouillon(module: DefinitionModule, valeurs: Valeurs, fiches: readonly Valeurs[]): Valeurs {
  let v = valeurs;
  for (const c of module.champs) {
    if (!c.unique || !c.auto) continue;
    const pris = new Set(fiches.map((f) => texteOuVide(f[c.cle])));
    if (pris.has(texteOuVide(v[c.cle]))) v = { ...v, [c.cle]: codeLibre(c.auto(), pris) };
  }
  return v;
}

/**
 * The text of a number field after a paste: the selection is replaced, and so is the whole value
 * when nothing was typed since the field took the focus (a caret put by a click must not make
 * "1000" and a pasted "4500" read "10004500"). Otherwise the paste goes in at the caret.
 */
export function texteApresCollage(actuel: string, debut: number, fin: number, colle: string, toutRemplacer: boolean): string {
  if (debut !== fin) return actuel.slice(0, debut) + colle + actuel.slice(fin);
  if (toutRemplacer) return colle;
  return actuel.slice(0, debut) + colle + actuel.slice(debut);
}

/** Values of an edited record: every field key (empty text when absent) plus its id. */
export function valeursEdition(module: DefinitionModule, fiche: Valeurs): Valeurs {
  const v: Valeurs = {};
  for (const c of module.champs) v[c.cle] = fiche[c.cle] ?? '';
  v.id = fiche.id;
  return v;
}

/** Whether choosing a referenced record fills this field, so a form need not ask for it first. */
export function rempliParReference(module: DefinitionModule, c: DefinitionChamp): boolean {
  return c.copieReference === true && module.champs.some((x) => x.type === 'reference');
}

/**
 * One field change. Naming a record of the referenced register by its display reference copies
 * its numbers into the fields marked `copieReference`, so a bill picks up the article's price.
 */
export function changerChamp(
  module: DefinitionModule,
  valeurs: Valeurs,
  cle: string,
  valeur: unknown,
  fichesReferencees: Readonly<Record<string, readonly Valeurs[]>>,
): Valeurs {
  const v = { ...valeurs, [cle]: valeur };
  const champ = module.champs.find((c) => c.cle === cle);
  if (champ?.type === 'reference' && champ.reference && typeof valeur === 'string' && valeur.trim() !== '') {
    const cible = valeur.trim();
    const trouvee = (fichesReferencees[champ.reference] ?? []).find((f) => referenceAffichage(f) === cible);
    if (trouvee)
      for (const c of module.champs) if (c.copieReference && !vide(trouvee[c.cle])) v[c.cle] = nombre(trouvee[c.cle]);
  }
  return v;
}

/** A stored value outside the options (an imported status, say) stays choosable, so editing keeps it visibly. */
export function optionsSelection(options: readonly string[], valeur: string): readonly string[] {
  return valeur === '' || options.includes(valeur) ? options : [...options, valeur];
}

/** Errors left after a change: a field whose value (computed values included) changed loses its message. */
export function erreursApresChangement(
  module: DefinitionModule,
  erreurs: Readonly<Record<string, string>>,
  avant: Valeurs,
  apres: Valeurs,
): Record<string, string> {
  const cles = Object.keys(erreurs);
  if (cles.length === 0) return erreurs as Record<string, string>;
  const a = calculerChamps(module, avant);
  const b = calculerChamps(module, apres);
  const restantes: Record<string, string> = {};
  for (const cle of cles) if (Object.is(a[cle], b[cle])) restantes[cle] = erreurs[cle];
  return restantes;
}

// ---------- save checks ----------

export const messageObligatoire = (c: DefinitionChamp) => `Le champ « ${c.libelle} » est obligatoire.`;

/** One message per failing field, in field order; empty when the record can be written. */
export function verifierFiche(
  module: DefinitionModule,
  valeurs: Valeurs,
  fichesReferencees: Readonly<Record<string, readonly Valeurs[]>> = {},
): Record<string, string> {
  const calcule = calculerChamps(module, valeurs);
  const erreurs: Record<string, string> = { ...erreurSolde(module, calcule) };
  for (const c of module.champs) {
    const v = calcule[c.cle];
    if (estObligatoire(module, c, calcule) && vide(v)) {
      erreurs[c.cle] = messageObligatoire(c);
    } else if (c.referenceExigee?.(calcule) && c.reference) {
      const e = erreurReferenceExigee(c, v, fichesReferencees[c.reference] ?? []);
      if (e) erreurs[c.cle] = e;
    } else {
      const e = erreurFormat(c, v);
      if (e) erreurs[c.cle] = e;
    }
  }
  return erreurs;
}

/** What is wrong with the form of a value (a date, a number, a phone number), if anything. */
function erreurFormat(c: DefinitionChamp, v: unknown): string | undefined {
  if (c.type === 'date' && !vide(v)) {
    const r = validerDate(String(v));
    return r.valide ? undefined : r.erreur;
  }
  if (c.type === 'entier' || c.type === 'montant') return verifierNombre(c.libelle, c.type, v) || undefined;
  if (c.type === 'texte' && estTelephone(c.cle) && !vide(v)) return erreurTelephone(c.libelle, v);
  if (c.type === 'lignes') return erreurLignes(v) ?? undefined;
  return undefined;
}

/** A value that must name exactly one record of the referenced register. */
function erreurReferenceExigee(c: DefinitionChamp, valeur: unknown, fiches: readonly Valeurs[]): string | undefined {
  const nom = texteOuVide(valeur).trim();
  const registre = moduleReference(c)?.nomCourt ?? c.libelle;
  if (nom === '') return `Choisissez « ${c.libelle} » dans « ${registre} ».`;
  const n = fichesNommees(fiches, nom).length;
  if (n === 0) return `« ${nom} » ne figure pas dans « ${registre} » : choisissez dans la liste ou créez-le avec « + ».`;
  if (n > 1) return `Plusieurs fiches de « ${registre} » s'appellent « ${nom} » : renommez-en une pour les distinguer.`;
  return undefined;
}

// ---------- quick create ----------

/**
 * Fields shown by the quick-create dialog: the first six that are neither computed nor notes, plus
 * any later required one without a default, so that every required value can be typed.
 */
export function champsCreationRapide(module: DefinitionModule): DefinitionChamp[] {
  const eligibles = module.champs.filter((c) => c.type !== 'calcule' && c.type !== 'textarea' && c.type !== 'lignes');
  const defaut = valeursParDefaut(module);
  return eligibles.filter((c, i) => i < 6 || (c.obligatoire && vide(defaut[c.cle])));
}

/** First failure of the quick-create dialog, or null. */
export function verifierCreationRapide(module: DefinitionModule, valeurs: Valeurs): string | null {
  const calcule = calculerChamps(module, valeurs);
  for (const c of module.champs) {
    const v = calcule[c.cle];
    if (c.obligatoire && vide(v)) return messageObligatoire(c);
    const e = erreurFormat(c, v);
    if (e) return c.type === 'date' ? `${c.libelle} : ${e}` : e;
  }
  return null;
}

export function moduleReference(c: DefinitionChamp): DefinitionModule | undefined {
  return c.reference ? moduleParTable(c.reference) : undefined;
}
