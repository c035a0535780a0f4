// The evening at a glance: figures that read several registers at once. This is the one place,
// besides the catalogue, that names register fields; labels and options still come from the catalogue.
import { champParCle, enAlerteStock, estAnnulee, estEntree, moduleParId, moduleParTable, type DefinitionModule, type Valeurs } from '../engine/catalogue';
import { normaliser } from '../engine/liste';
import { dateAffichage, nombre } from '../engine/valeurs';
import type { EntreeJournal } from '../store/base';
import { texteOuVide } from '../texte';

const registre = (id: string): DefinitionModule => {
  const m = moduleParId(id);
  if (!m) throw new Error(`Registre absent du catalogue : ${id}`);
  return m;
};

export const ARTICLES = registre('module1');
export const ADDITIONS = registre('module2');
export const HABITUES = registre('module3');
export const CAISSE = registre('module5');

/** Records per store table, as the store or a phone's shared tables hold them. */
export type Registres = Readonly<Record<string, readonly Valeurs[] | undefined>>;

export const MODE_ARDOISE = 'Ardoise habitué';
export const MODE_INCONNU = 'Non précisé';
export const JOURS_GRAPHIQUE = 14;

/** Practice records never count in any figure. */
function reelles(r: Registres, m: DefinitionModule): readonly Valeurs[] {
  const fiches = r[m.table] ?? [];
  return fiches.some((f) => f.est_formation === true) ? fiches.filter((f) => f.est_formation !== true) : fiches;
}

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

// ---------- takings ----------

export interface LigneMode {
  mode: string;
  nombre: number;
  montant: number;
}

export interface Encaissements {
  jour: string;
  /** Every catalogue mode (zero included), then any other mode found, in order of appearance. */
  parMode: LigneMode[];
  total: number;
  /** What the day's bills left unpaid (their `reste_a_payer`). */
  reste: number;
  nombreAdditions: number;
  nombreAnnulees: number;
}

export function encaissementsDuJour(r: Registres, jour: string): Encaissements {
  const lignes = new Map<string, LigneMode>(modesReglement().map((mode) => [mode, { mode, nombre: 0, montant: 0 }]));
  let total = 0;
  let reste = 0;
  let nombreAdditions = 0;
  let nombreAnnulees = 0;
  for (const f of reelles(r, ADDITIONS)) {
    if (f.date_vente !== jour) continue;
    if (estAnnulee(f)) {
      nombreAnnulees++;
      continue;
    }
    nombreAdditions++;
    const mode = texteOuVide(f.mode_reglement).trim() || MODE_INCONNU;
    let l = lignes.get(mode);
    if (!l) lignes.set(mode, (l = { mode, nombre: 0, montant: 0 }));
    const verse = nombre(f.montant_verse);
    l.nombre++;
    l.montant += verse;
    total += verse;
    reste += nombre(f.reste_a_payer);
  }
  return { jour, parMode: [...lignes.values()], total, reste, nombreAdditions, nombreAnnulees };
}

export interface JourEncaisse {
  jour: string;
  montant: number;
}

/** Takings of the 14 days ending on `reference`'s day, oldest first; one pass over the bills. */
export function encaissements14Jours(r: Registres, reference: Date): JourEncaisse[] {
  const jours = Array.from({ length: JOURS_GRAPHIQUE }, (_, i) => ({ jour: jourDecale(reference, i - JOURS_GRAPHIQUE + 1), montant: 0 }));
  const parJour = new Map(jours.map((j) => [j.jour, j]));
  for (const f of reelles(r, ADDITIONS)) {
    const j = parJour.get(f.date_vente as string);
    if (j && !estAnnulee(f)) j.montant += nombre(f.montant_verse);
  }
  return jours;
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

export function ardoisesEnCours(r: Registres): Ardoises {
  let total = 0;
  let n = 0;
  let auDelaPlafond = 0;
  for (const f of reelles(r, HABITUES)) {
    const du = nombre(f.reste_a_payer);
    total += du;
    if (du > 0) n++;
    if (depassePlafond(f)) auDelaPlafond++;
  }
  return { total, nombre: n, auDelaPlafond };
}

/** The regular a bill names, matched on the whole name with case and accents folded. */
export function habitueNomme(habitues: readonly Valeurs[], nom: unknown): Valeurs | undefined {
  const cherche = normaliser(texteOuVide(nom)).replace(/\s+/g, ' ');
  if (!cherche) return undefined;
  return habitues.find((h) => h.est_formation !== true && normaliser(texteOuVide(h.nom_complet)).replace(/\s+/g, ' ') === cherche);
}

/** A bill put on the tab of a regular already past the ceiling: the regular, else nothing. */
export function habitueAuDelaDuPlafond(addition: Valeurs, habitues: readonly Valeurs[]): Valeurs | undefined {
  if (texteOuVide(addition.mode_reglement) !== MODE_ARDOISE) return undefined;
  const h = habitueNomme(habitues, addition.client_nom);
  return h && depassePlafond(h) ? h : undefined;
}

// ---------- stock ----------


export function articlesEnAlerte(r: Registres): Valeurs[] {
  return reelles(r, ARTICLES).filter(enAlerteStock);
}

// ---------- home ----------

export interface ChiffresAccueil {
  encaissements: Encaissements;
  ardoises: Ardoises;
  alertesStock: number;
  quatorzeJours: JourEncaisse[];
}

export function chiffresAccueil(r: Registres, maintenant: Date): ChiffresAccueil {
  return {
    encaissements: encaissementsDuJour(r, jourDecale(maintenant, 0)),
    ardoises: ardoisesEnCours(r),
    alertesStock: articlesEnAlerte(r).length,
    quatorzeJours: encaissements14Jours(r, maintenant),
  };
}

// ---------- close of the evening ----------

export interface Caisse {
  mouvements: Valeurs[];
  entrees: number;
  sorties: number;
  net: number;
}

export function caisseDuJour(r: Registres, jour: string): Caisse {
  const mouvements = reelles(r, CAISSE).filter((f) => f.date_mvt === jour && !estAnnulee(f));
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

/** Local display date of a journal instant. */
export function jourInstant(horodatage: string): string {
  const d = new Date(horodatage);
  return Number.isNaN(d.getTime()) ? '' : dateAffichage(d.getDate(), d.getMonth() + 1, d.getFullYear());
}

/** Deletions of a local day as the journal lists them, oldest first. */
export function suppressionsDuJour(journal: readonly EntreeJournal[], jour: string): Suppression[] {
  return journal
    .filter((e) => ACTIONS_SUPPRESSION.includes(e.action) && jourInstant(e.horodatage) === jour)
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

export interface Cloture {
  jour: string;
  encaissements: Encaissements;
  /** Bills of the day left (partly) unpaid: the tabs opened that day. */
  nouvellesArdoises: Valeurs[];
  caisse: Caisse;
  alertesStock: Valeurs[];
  suppressions: Suppression[];
}

export function clotureDuSoir(r: Registres, journal: readonly EntreeJournal[], jour: string): Cloture {
  return {
    jour,
    encaissements: encaissementsDuJour(r, jour),
    nouvellesArdoises: reelles(r, ADDITIONS).filter((f) => f.date_vente === jour && !estAnnulee(f) && nombre(f.reste_a_payer) > 0),
    caisse: caisseDuJour(r, jour),
    alertesStock: articlesEnAlerte(r),
    suppressions: suppressionsDuJour(journal, jour),
  };
}
