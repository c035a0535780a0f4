// Money paid later: the rest of a bill, or a regular paying back his tab. A bill's rest and the
// regular's balance are one debt: a payback settles the regular's opening balance, then his tab
// bills oldest first, each with a till entry dated on the evening the money came in, all written
// together. More than is owed is refused unless kept as an advance on the regular's tab.
import { comptesHabitues, estAnnulee, habitueNomme, type CompteHabitue } from '../engine/catalogue';
import { appliquerDerives } from '../engine/derives';
import { calculerChamps, statutSelonSolde, type DefinitionModule, type Valeurs } from '../engine/modele';
import { formaterMontant, nombre } from '../engine/valeurs';
import { texteOuVide } from '../texte';
import { ADDITIONS, CAISSE, HABITUES, modesEncaissement, referenceReglement, type Registres } from '../rapports/soiree';
import { champDate } from '../rapports/soirees';

/** The sheet button a record offers, if any: a regular's tab, or a bill with something left. */
export function reglementPropose(module: DefinitionModule, fiche: Valeurs): { libelle: string } | undefined {
  if (module.id === HABITUES.id) return { libelle: 'Encaisser un règlement' };
  if (module.id === ADDITIONS.id && nombre(calculerChamps(module, fiche).reste_a_payer) > 0 && !estAnnulee(fiche))
    return { libelle: 'Encaisser le reste' };
  return undefined;
}

export interface HabitueRegle {
  /** As stored: its own figures are the opening balance. */
  fiche: Valeurs;
  nom: string;
  /** What the regular owes now, his tab bills included. */
  solde: number;
  compte: CompteHabitue;
}

/** What a settlement works on, read when the dialog opens. */
export interface Reglement {
  libelle: string;
  module: DefinitionModule;
  /** The settled record as stored. */
  fiche: Valeurs;
  /** A bill's rest; undefined on a regular. */
  resteAddition?: number;
  /** The regular the money goes to: the regular settled, or the one a bill on his tab names. */
  habitue?: HabitueRegle;
  /** The most accepted without an advance. */
  du: number;
  modes: readonly string[];
}

function habitueRegle(stocke: Valeurs, habitues: readonly Valeurs[], additions: readonly Valeurs[]): HabitueRegle {
  const [derive] = appliquerDerives(HABITUES, [stocke], { [ADDITIONS.table]: additions });
  return {
    fiche: stocke,
    nom: texteOuVide(stocke.nom_complet),
    solde: nombre(derive.reste_a_payer),
    compte: comptesHabitues(habitues.includes(stocke) ? habitues : [...habitues, stocke], additions).get(stocke)!,
  };
}

/**
 * The settlement of `fiche` from the registers as read now (`tables` holds the bills and the
 * regulars): undefined when the record offers none or is gone.
 */
export function situationReglement(module: DefinitionModule, fiche: Valeurs, tables: Registres): Reglement | undefined {
  const libelle = reglementPropose(module, fiche)?.libelle;
  if (!libelle) return undefined;
  const habitues = tables[HABITUES.table] ?? [];
  const additions = tables[ADDITIONS.table] ?? [];
  const actuelle = (module.id === HABITUES.id ? habitues : additions).find((f) => f.id === fiche.id) ?? fiche;
  if (module.id === HABITUES.id) {
    const habitue = habitueRegle(actuelle, habitues, additions);
    return { libelle, module, fiche: actuelle, habitue, du: habitue.solde, modes: modesEncaissement() };
  }
  const reste = nombre(calculerChamps(module, actuelle).reste_a_payer);
  const nomme = habitueNomme(habitues, actuelle.client_nom);
  return {
    libelle, module, fiche: actuelle, resteAddition: reste, du: reste, modes: modesEncaissement(),
    habitue: nomme && habitueRegle(nomme, habitues, additions),
  };
}

/** The error of a typed amount, or "" when it is accepted. */
export function erreurMontantReglement(r: Reglement, montant: number, avance: boolean, devise: string): string {
  if (!Number.isFinite(montant) || montant <= 0 || !Number.isInteger(montant)) return 'Saisissez un montant entier supérieur à zéro.';
  if (montant <= r.du || (avance && r.habitue)) return '';
  const du = formaterMontant(r.du, devise);
  if (!r.habitue) return `Le montant dépasse le reste à payer (${du}).`;
  return `Le montant dépasse ce que doit ${r.habitue.nom} (${du}). Cochez « Avance » pour garder le surplus à son crédit.`;
}

/** An amount paid above this many times the total is more likely a typing slip than money. */
export const RAPPORT_MONTANT_DOUTEUX = 10;

/**
 * The question asked before an amount paid more than 10 times the total is kept (a pasted "4500"
 * after "1000" makes 10 004 500); undefined when the amount looks right or there is no total.
 */
export function questionMontantDouteux(paye: { libelle: string; montant: number }, total: { libelle: string; montant: number }, devise: string): string | undefined {
  if (!(total.montant > 0) || !(paye.montant > RAPPORT_MONTANT_DOUTEUX * total.montant)) return undefined;
  return `« ${paye.libelle} » (${formaterMontant(paye.montant, devise)}) dépasse ${RAPPORT_MONTANT_DOUTEUX} fois « ${total.libelle} » (${formaterMontant(total.montant, devise)}). Confirmez-vous ce montant ?`;
}

export interface EcritureReglement {
  table: string;
  valeurs: Valeurs;
  /** The version the write was computed from: refused if the record moved meanwhile. */
  versionBase?: number;
}

export interface DonneesReglement {
  montant: number;
  mode: string;
  /** Who took the money. */
  responsable: string;
  /** The evening it came in (JJ/MM/AAAA). */
  soiree: string;
  maintenant: Date;
  /** Money above what is owed stays on the regular's tab as a credit. */
  avance?: boolean;
}

const version = (f: Valeurs) => Number(f.version_enregistrement) || undefined;

/** A record paid `montant` more; a new operation id, or the store would take the write for a replay. */
function paye(module: DefinitionModule, f: Valeurs, montant: number): EcritureReglement {
  const valeurs = statutSelonSolde(module, calculerChamps(module, { ...f, op_uuid: undefined, montant_verse: nombre(f.montant_verse) + montant }));
  return { table: module.table, valeurs, versionBase: version(f) };
}

function entreeCaisse(source: unknown, designation: string, montant: number, d: DonneesReglement): EcritureReglement {
  return {
    table: CAISSE.table,
    valeurs: {
      reference_mvt: referenceReglement(source, d.maintenant),
      [champDate(CAISSE) ?? 'date_mvt']: d.soiree,
      type_mouvement: 'Entrée',
      designation: designation.trim(),
      responsable: d.responsable,
      mode_paiement: d.mode,
      montant_mvt: montant,
      statut: 'Validé',
      observations: '',
    },
  };
}

/**
 * The writes of a settlement, all or nothing: each bill paid with its till entry, and the part the
 * regular's own record takes (his opening balance, an advance) with one till entry of its own.
 */
export function ecrituresReglement(r: Reglement, d: DonneesReglement): EcritureReglement[] {
  const ecritures: EcritureReglement[] = [];
  let reste = d.montant;
  const payerAddition = (a: Valeurs, part: number, designation: string) => {
    if (part <= 0) return;
    ecritures.push(paye(ADDITIONS, a, part), entreeCaisse(a.numero_ticket, designation, part, d));
    reste -= part;
  };
  let partHabitue = 0;
  const h = r.habitue;
  if (r.module.id === ADDITIONS.id) {
    const a = r.fiche;
    payerAddition(a, Math.min(reste, r.resteAddition ?? 0), `Reste de l'addition ${texteOuVide(a.numero_ticket)} — ${texteOuVide(a.client_nom)}`);
  } else if (h) {
    // Oldest first: the balance typed on the regular's record, then his tab bills by date.
    const ouverture = Math.max(0, nombre(h.fiche.montant_attendu) - nombre(h.fiche.montant_verse));
    partHabitue = Math.min(reste, ouverture);
    reste -= partHabitue;
    for (const a of h.compte.additions)
      payerAddition(a, Math.min(reste, nombre(a.reste_a_payer)), `Règlement ardoise ${h.nom}`);
  }
  // What is left is an advance; the amount check lets it through only when asked for.
  if (reste > 0 && !h) throw new Error('Le montant dépasse ce qui est dû.');
  partHabitue += reste;
  if (h && partHabitue > 0) {
    const avance = partHabitue > Math.max(0, nombre(h.fiche.montant_attendu) - nombre(h.fiche.montant_verse));
    ecritures.push(
      paye(HABITUES, h.fiche, partHabitue),
      entreeCaisse(h.fiche.code_client, `${avance ? 'Avance ardoise' : 'Règlement ardoise'} ${h.nom}`, partHabitue, d),
    );
  }
  return ecritures;
}

export const confirmationReglement = (montant: number, mode: string, devise: string) =>
  `Règlement de ${formaterMontant(montant, devise)} (${mode}) encaissé et inscrit en caisse.`;
