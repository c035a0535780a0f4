// The evening at a glance: figures that read several registers at once. This is the one place,
// besides the catalogue, that names register fields; labels and options still come from the catalogue.
import {
  enAlerteStock, estAnnulee, estEntree, habitueNomme, MODE_ARDOISE, moduleParId, moduleParTable, surArdoise,
} from '../engine/catalogue';
import { appliquerDerives, tablesSources } from '../engine/derives';
import { champParCle, type DefinitionModule, type Valeurs } from '../engine/modele';
import { dateAffichage, nombre } from '../engine/valeurs';
import type { EntreeJournal } from '../store/base';
import { texteOuVide } from '../texte';
import { minutesFinSoiree, soireeDecalee, soireeDeFiche, soireeDuMoment, FIN_SOIREE_DEFAUT } from '../engine/soirees';

const registre = (id: string): DefinitionModule => {
  const m = moduleParId(id);
  if (!m) throw new Error(`Registre absent du catalogue : ${id}`);
  return m;
};

export const ARTICLES = registre('module1');
export const ADDITIONS = registre('module2');
export const HABITUES = registre('module3');
export const ACHATS = registre('module4');
export const CAISSE = registre('module5');

/** Records per store table, as the store or a phone's shared tables hold them. */
export type Registres = Readonly<Record<string, readonly Valeurs[] | undefined>>;

export { habitueNomme, MODE_ARDOISE, STATUT_ARDOISE, surArdoise } from '../engine/catalogue';
export const MODE_INCONNU = 'Non précisé';
export const JOURS_GRAPHIQUE = 14;

/** Practice records never count in any figure. */
export function reelles(r: Registres, m: DefinitionModule): readonly Valeurs[] {
  const fiches = r[m.table] ?? [];
  return fiches.some((f) => f.est_formation === true) ? fiches.filter((f) => f.est_formation !== true) : fiches;
}


/** The cut-off when none is given: the default "Fin de soirée". */
export const COUPURE_DEFAUT = minutesFinSoiree(FIN_SOIREE_DEFAUT);

/** The label of a field, read from the catalogue. */
export function libelle(m: DefinitionModule, cle: string): string {
  return champParCle(m, cle)?.libelle ?? cle;
}

/** Payment modes in the order the bill form offers them. */
export function modesReglement(): readonly string[] {
  return champParCle(ADDITIONS, 'mode_reglement')?.options ?? [];
}

/** Display date of a local day shifted by whole days (calendar days, whatever the clock change). */
export function jourDecale(reference: Date, decalage: number): string {
  const d = new Date(reference.getFullYear(), reference.getMonth(), reference.getDate() + decalage);
  return dateAffichage(d.getDate(), d.getMonth() + 1, d.getFullYear());
}

/** Modes money comes in by: the bill form's modes, the tab left out (it brings no money). */
export function modesEncaissement(): readonly string[] {
  return modesReglement().filter((m) => m !== MODE_ARDOISE);
}

// ---------- settlements ----------

/**
 * Money paid later (a regular paying back his tab, the rest of a bill) is a till operation of type
 * "Entrée" dated on the evening it came in. Its reference names what it settles: this prefix, the
 * settled record's reference (the bill's ticket number, the regular's code), then "/" and the time
 * it came in, so that two settlements of one record keep two references of their own.
 */
export const PREFIXE_REGLEMENT = 'REG-';

export function referenceReglement(source: unknown, instant: Date): string {
  const hhmm = `${String(instant.getHours()).padStart(2, '0')}${String(instant.getMinutes()).padStart(2, '0')}`;
  return `${PREFIXE_REGLEMENT}${texteOuVide(source).trim()}/${hhmm}`;
}

/** The reference of the record a settlement settles. */
export function sourceReglement(reference: unknown): string {
  const r = texteOuVide(reference).slice(PREFIXE_REGLEMENT.length);
  const barre = r.lastIndexOf('/');
  return barre < 0 ? r : r.slice(0, barre);
}

export const estReglement = (f: Valeurs) =>
  estEntree(f) && !estAnnulee(f) && texteOuVide(f.reference_mvt).startsWith(PREFIXE_REGLEMENT);

/** Sums of the settlements per settled reference, all evenings together. */
export function reglementsParSource(r: Registres): Map<string, number> {
  const m = new Map<string, number>();
  for (const f of reelles(r, CAISSE)) {
    if (!estReglement(f)) continue;
    const source = sourceReglement(f.reference_mvt);
    m.set(source, (m.get(source) ?? 0) + nombre(f.montant_mvt));
  }
  return m;
}

/** What later settlements brought to a bill. */
export const regleSur = (regles: Map<string, number>, addition: Valeurs) => regles.get(texteOuVide(addition.numero_ticket).trim()) ?? 0;

// ---------- one bill ----------

const totalAddition = (f: Valeurs) => nombre(champParCle(ADDITIONS, 'montant_total')?.calcule?.(f) ?? f.montant_total);

export const STATUT_EN_SERVICE = 'En service';
const enService = (f: Valeurs) => texteOuVide(f.statut) === STATUT_EN_SERVICE;

export interface PartsAddition {
  total: number;
  /** Money that came in with the bill, on its own evening: change given back and later settlements left out. */
  paye: number;
  /** Handed over beyond the total: given back as change. */
  monnaie: number;
  /** What went on the tab that evening. */
  ardoise: number;
  /** The mode the paid part came in by. */
  mode: string;
}

/** The money of one bill; `regle` is what later settlements of it brought. */
export function partsAddition(f: Valeurs, regle = 0): PartsAddition {
  const total = totalAddition(f);
  const verse = nombre(f.montant_verse);
  const paye = Math.max(0, Math.min(verse, total) - regle);
  const mode = texteOuVide(f.mode_reglement).trim();
  return {
    total,
    paye,
    monnaie: Math.max(0, verse - total),
    ardoise: Math.max(0, total - paye),
    // A bill put on a tab with something paid names the mode of that part; older bills that kept
    // the tab as their mode say nothing of how the part came in.
    mode: mode === '' || mode === MODE_ARDOISE ? MODE_INCONNU : mode,
  };
}

// ---------- takings ----------

export interface LigneMode {
  mode: string;
  /** Payments: bills with something paid, and settlements. */
  nombre: number;
  montant: number;
}

export interface Encaissements {
  jour: string;
  /** Every mode money comes in by (zero included), then any other mode found, in order of appearance. */
  parMode: LigneMode[];
  total: number;
  nombrePaiements: number;
  /** What the evening's bills leave unpaid now (their `reste_a_payer`). */
  reste: number;
  /** Change given back on the evening's bills. */
  monnaie: number;
  nombreAdditions: number;
  nombreAnnulees: number;
  /** Settlements of tabs and of older bills' rests that came in this evening. */
  reglements: Valeurs[];
}

/** One pass over bills and settlements, calling `compter` for each payment with its evening. */
export function parcourirPaiements(
  r: Registres,
  coupure: number,
  compter: (soiree: string, mode: string, montant: number) => void,
  addition?: (soiree: string, f: Valeurs, p: PartsAddition | null) => void,
  reglement?: (soiree: string, f: Valeurs) => void,
) {
  const regles = reglementsParSource(r);
  for (const f of reelles(r, ADDITIONS)) {
    const soiree = soireeDeFiche(ADDITIONS, f, coupure);
    if (estAnnulee(f)) {
      addition?.(soiree, f, null);
      continue;
    }
    const p = partsAddition(f, regleSur(regles, f));
    addition?.(soiree, f, p);
    if (p.paye > 0) compter(soiree, p.mode, p.paye);
  }
  for (const f of reelles(r, CAISSE)) {
    if (!estReglement(f)) continue;
    const soiree = soireeDeFiche(CAISSE, f, coupure);
    reglement?.(soiree, f);
    compter(soiree, texteOuVide(f.mode_paiement).trim() || MODE_INCONNU, nombre(f.montant_mvt));
  }
}

export function encaissementsDuSoir(
  r: Registres,
  jour: string,
  coupure = COUPURE_DEFAUT,
  /** Sees every payment of every evening in the same pass (the 14-evening chart). */
  aussi?: (soiree: string, montant: number) => void,
): Encaissements {
  const lignes = new Map<string, LigneMode>(modesEncaissement().map((mode) => [mode, { mode, nombre: 0, montant: 0 }]));
  const e: Encaissements = {
    jour, parMode: [], total: 0, nombrePaiements: 0, reste: 0, monnaie: 0, nombreAdditions: 0, nombreAnnulees: 0, reglements: [],
  };
  parcourirPaiements(
    r,
    coupure,
    (soiree, mode, montant) => {
      aussi?.(soiree, montant);
      if (soiree !== jour) return;
      let l = lignes.get(mode);
      if (!l) lignes.set(mode, (l = { mode, nombre: 0, montant: 0 }));
      l.nombre++;
      l.montant += montant;
      e.total += montant;
      e.nombrePaiements++;
    },
    (soiree, f, p) => {
      if (soiree !== jour) return;
      if (!p) {
        e.nombreAnnulees++;
        return;
      }
      e.nombreAdditions++;
      e.reste += nombre(f.reste_a_payer);
      e.monnaie += p.monnaie;
    },
    (soiree, f) => soiree === jour && e.reglements.push(f),
  );
  e.parMode = [...lignes.values()];
  return e;
}

export interface JourEncaisse {
  jour: string;
  montant: number;
}

/** The 14 evenings ending with the one running at `maintenant`, oldest first, at zero, and what adds one payment to them. */
function quatorzeSoirees(maintenant: Date, coupure: number) {
  const dernier = soireeDuMoment(maintenant, coupure);
  const jours = Array.from({ length: JOURS_GRAPHIQUE }, (_, i) => ({ jour: soireeDecalee(dernier, i - JOURS_GRAPHIQUE + 1), montant: 0 }));
  const parJour = new Map(jours.map((j) => [j.jour, j]));
  const compter = (soiree: string, montant: number) => {
    const j = parJour.get(soiree);
    if (j) j.montant += montant;
  };
  return { jours, compter };
}

// ---------- tabs and their ceiling ----------

/** A tab above the agreed ceiling; a regular with no ceiling typed in is never flagged. */
export function depassePlafond(habitue: Valeurs): boolean {
  if (texteOuVide(habitue.plafond_ardoise).trim() === '') return false;
  return nombre(habitue.reste_a_payer) > nombre(habitue.plafond_ardoise);
}

export const MARQUE_PLAFOND = 'Plafond dépassé';

export interface Ardoises {
  total: number;
  nombre: number;
  auDelaPlafond: number;
}

/** A register's records as the screens show them, with the figures it derives from the others. */
export function derivees(r: Registres, m: DefinitionModule): Valeurs[] {
  const sources = Object.fromEntries(tablesSources(m).map((t) => {
    const source = moduleParTable(t);
    return [t, source ? reelles(r, source) : []];
  }));
  return appliquerDerives(m, reelles(r, m), sources);
}

/** The regulars as the screens show them: their tab bills added to the figures typed on them. */
export function habituesAvecArdoises(r: Registres): Valeurs[] {
  return derivees(r, HABITUES);
}

export function ardoisesEnCours(r: Registres): Ardoises {
  let total = 0;
  let n = 0;
  let auDelaPlafond = 0;
  for (const f of habituesAvecArdoises(r)) {
    const du = nombre(f.reste_a_payer);
    total += du;
    if (du > 0) n++;
    if (depassePlafond(f)) auDelaPlafond++;
  }
  return { total, nombre: n, auDelaPlafond };
}

/** A bill put on the tab of a regular already past the ceiling: the regular as shown, else nothing. */
export function habitueAuDelaDuPlafond(addition: Valeurs, r: Registres): Valeurs | undefined {
  if (!surArdoise(addition)) return undefined;
  const h = habitueNomme(habituesAvecArdoises(r), addition.client_nom);
  return h && depassePlafond(h) ? h : undefined;
}

// ---------- stock ----------

/** Articles to restock, read on the stock that follows the sales and deliveries. */
export function articlesEnAlerte(r: Registres): Valeurs[] {
  return derivees(r, ARTICLES).filter(enAlerteStock);
}

// ---------- home ----------

export interface ChiffresAccueil {
  encaissements: Encaissements;
  ardoises: Ardoises;
  alertesStock: number;
  quatorzeJours: JourEncaisse[];
}

/** The figures of the evening running at `maintenant`. */
export function chiffresAccueil(r: Registres, maintenant: Date, coupure = COUPURE_DEFAUT): ChiffresAccueil {
  // Tonight's lines and the chart's evenings in one pass over the bills.
  const q = quatorzeSoirees(maintenant, coupure);
  return {
    encaissements: encaissementsDuSoir(r, soireeDuMoment(maintenant, coupure), coupure, q.compter),
    ardoises: ardoisesEnCours(r),
    alertesStock: articlesEnAlerte(r).length,
    quatorzeJours: q.jours,
  };
}

// ---------- close of the evening ----------

export interface Caisse {
  mouvements: Valeurs[];
  entrees: number;
  sorties: number;
  net: number;
}

export function caisseDuSoir(r: Registres, jour: string, coupure = COUPURE_DEFAUT): Caisse {
  const mouvements = reelles(r, CAISSE).filter((f) => !estAnnulee(f) && soireeDeFiche(CAISSE, f, coupure) === jour);
  let entrees = 0;
  let sorties = 0;
  for (const f of mouvements) {
    if (estEntree(f)) entrees += nombre(f.montant_mvt);
    else sorties += nombre(f.montant_mvt);
  }
  return { mouvements, entrees, sorties, net: entrees - sorties };
}

export interface Suppression {
  horodatage: string;
  utilisateur: string;
  /** The register's name, or the journal's own target when it names none. */
  registre: string;
  nombre: number;
}

const ACTIONS_SUPPRESSION = ['SUPPRESSION_GROUPEE', 'SYNC_TOMBSTONES'];

/** The evening of a journal instant ("" when unreadable). */
export function soireeInstant(horodatage: string, coupure = COUPURE_DEFAUT): string {
  const d = new Date(horodatage);
  return Number.isNaN(d.getTime()) ? '' : soireeDuMoment(d, coupure);
}

/** Deletions of an evening as the journal lists them, oldest first. */
export function suppressionsDuSoir(journal: readonly EntreeJournal[], jour: string, coupure = COUPURE_DEFAUT): Suppression[] {
  return journal
    .filter((e) => ACTIONS_SUPPRESSION.includes(e.action) && soireeInstant(e.horodatage, coupure) === jour)
    .sort((a, b) => (a.horodatage < b.horodatage ? -1 : a.horodatage > b.horodatage ? 1 : 0))
    .map((e) => {
      const m = e.action === 'SUPPRESSION_GROUPEE' ? moduleParTable(e.cible) : undefined;
      return {
        horodatage: e.horodatage,
        utilisateur: e.utilisateur,
        registre: m?.nom ?? (e.action === 'SYNC_TOMBSTONES' ? 'Synchronisation' : e.cible),
        nombre: Number(/nb=(\d+)/.exec(e.details)?.[1] ?? 0),
      };
    });
}

export interface ArdoiseDuSoir {
  addition: Valeurs;
  parts: PartsAddition;
}

export interface Cloture {
  jour: string;
  encaissements: Encaissements;
  /** Bills of the evening closed with something on the tab, with the part on the tab. */
  nouvellesArdoises: ArdoiseDuSoir[];
  /** Bills of the evening still "En service": money not yet in. */
  enService: ArdoiseDuSoir[];
  caisse: Caisse;
  alertesStock: Valeurs[];
  suppressions: Suppression[];
}

export function clotureDuSoir(r: Registres, journal: readonly EntreeJournal[], jour: string, coupure = COUPURE_DEFAUT): Cloture {
  const regles = reglementsParSource(r);
  const nouvellesArdoises: ArdoiseDuSoir[] = [];
  const enCours: ArdoiseDuSoir[] = [];
  for (const addition of reelles(r, ADDITIONS)) {
    if (estAnnulee(addition) || soireeDeFiche(ADDITIONS, addition, coupure) !== jour) continue;
    const parts = partsAddition(addition, regleSur(regles, addition));
    if (enService(addition)) enCours.push({ addition, parts });
    else if (parts.ardoise > 0) nouvellesArdoises.push({ addition, parts });
  }
  return {
    jour,
    encaissements: encaissementsDuSoir(r, jour, coupure),
    nouvellesArdoises,
    enService: enCours,
    caisse: caisseDuSoir(r, jour, coupure),
    alertesStock: articlesEnAlerte(r),
    suppressions: suppressionsDuSoir(journal, jour, coupure),
  };
}
