// Money paid later: a regular paying back part of his tab, the rest of a bill. Each is the record
// it settles with "Total réglé" / "Montant encaissé" raised, plus a till entry dated on the evening
// the money came in, written together.
import { estAnnulee } from '../engine/catalogue';
import { calculerChamps, type DefinitionModule, type Valeurs } from '../engine/modele';
import { formaterMontant, nombre } from '../engine/valeurs';
import { texteOuVide } from '../texte';
import { ADDITIONS, CAISSE, HABITUES, modesEncaissement, referenceReglement, STATUT_ARDOISE } from '../rapports/soiree';
import { champDate } from '../rapports/soirees';

export interface Reglement {
  libelle: string;
  /** Amount proposed when the dialog opens. */
  montantDefaut: number;
  /** Highest amount accepted (the rest of a bill); none for a tab, which may be paid ahead. */
  montantMax?: number;
  modes: readonly string[];
}

/** The settlement a record offers, if any: a regular's tab, or a bill with something left. */
export function reglementPropose(module: DefinitionModule, fiche: Valeurs): Reglement | undefined {
  const du = nombre(calculerChamps(module, fiche).reste_a_payer);
  if (module.id === HABITUES.id) return { libelle: 'Encaisser un règlement', montantDefaut: du, modes: modesEncaissement() };
  if (module.id === ADDITIONS.id && du > 0 && !estAnnulee(fiche))
    return { libelle: 'Encaisser le reste', montantDefaut: du, montantMax: du, modes: modesEncaissement() };
  return undefined;
}

/** The error of a typed amount, or "" when it is accepted. */
export function erreurMontantReglement(r: Reglement, montant: number, devise: string): string {
  if (!Number.isFinite(montant) || montant <= 0 || !Number.isInteger(montant)) return 'Saisissez un montant entier supérieur à zéro.';
  if (r.montantMax !== undefined && montant > r.montantMax)
    return `Le montant dépasse le reste à payer (${formaterMontant(r.montantMax, devise)}).`;
  return '';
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
}

/** The two writes of a settlement: the settled record, then the till entry. */
export function ecrituresReglement(module: DefinitionModule, fiche: Valeurs, d: DonneesReglement): EcritureReglement[] {
  // A new operation id: the stored one would make the store take the write for a replay.
  const regle = calculerChamps(module, { ...fiche, op_uuid: undefined, montant_verse: nombre(fiche.montant_verse) + d.montant });
  const solde = nombre(regle.reste_a_payer) === 0;
  const addition = module.id === ADDITIONS.id;
  if (solde && addition && texteOuVide(fiche.statut) === STATUT_ARDOISE) regle.statut = 'Payé';
  if (solde && !addition && ['Ardoise en cours', 'À relancer'].includes(texteOuVide(fiche.statut))) regle.statut = 'À jour';
  const source = addition ? fiche.numero_ticket : fiche.code_client;
  const qui = addition ? `${texteOuVide(fiche.numero_ticket)} — ${texteOuVide(fiche.client_nom)}` : texteOuVide(fiche.nom_complet);
  const entree: Valeurs = {
    reference_mvt: referenceReglement(source, d.maintenant),
    [champDate(CAISSE) ?? 'date_mvt']: d.soiree,
    type_mouvement: 'Entrée',
    designation: `${addition ? "Reste de l'addition" : 'Règlement ardoise'} ${qui}`.trim(),
    responsable: d.responsable,
    mode_paiement: d.mode,
    montant_mvt: d.montant,
    statut: 'Validé',
    observations: '',
  };
  return [
    { table: module.table, valeurs: regle, versionBase: Number(fiche.version_enregistrement) || undefined },
    { table: CAISSE.table, valeurs: entree },
  ];
}

export const confirmationReglement = (montant: number, mode: string, devise: string) =>
  `Règlement de ${formaterMontant(montant, devise)} (${mode}) encaissé et inscrit en caisse.`;
