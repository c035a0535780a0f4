// What the bill and regulars' registers check around money: the ceiling badge on regulars, a
// regular renamed away from his tab bills, the
// warning after a bill put on the tab of a regular already past the ceiling, change to give back and
// the mode of the part paid of a bill on tab while typing, and money taken in later on a sheet.
import type { ControlesModule } from '../registres/controles';
import { calculerChamps, type DefinitionModule, type Valeurs } from '../engine/modele';
import { formaterMontant, nombre } from '../engine/valeurs';
import { texteOuVide } from '../texte';
import { comptesHabitues, fichesNommees } from '../engine/catalogue';
import { actionEncaissement } from './DialogueEncaissement';
import { questionMontantDouteux } from './reglements';
import {
  ADDITIONS, COUPURE_DEFAUT, depassePlafond, habitueAuDelaDuPlafond, HABITUES, MARQUE_PLAFOND, MODE_ARDOISE, modesEncaissement,
  partsAddition, STATUT_ARDOISE, type Registres,
} from '../rapports/soiree';

const AUCUNE: readonly string[] = [];
const PLAFOND: readonly string[] = [MARQUE_PLAFOND];

function alertePlafond(h: Valeurs, devise: string): string {
  return `Attention : l'ardoise de ${texteOuVide(h.nom_complet)} (${formaterMontant(h.reste_a_payer, devise)}) dépasse déjà son plafond de ${formaterMontant(h.plafond_ardoise, devise)}.`;
}

export function messagePlafond(nom: string, reste: unknown, plafond: unknown, devise: string): string {
  return `${alertePlafond({ nom_complet: nom, reste_a_payer: reste, plafond_ardoise: plafond }, devise)} L'addition est bien enregistrée.`;
}

/** What the bill form says while typing: change to give back, what goes on the tab. */
export function notesAddition(v: Valeurs, devise: string): string[] {
  const p = partsAddition(v);
  const notes: string[] = [];
  if (p.monnaie > 0) notes.push(`Monnaie à rendre : ${formaterMontant(p.monnaie, devise)}`);
  if (texteOuVide(v.statut) === STATUT_ARDOISE && p.ardoise > 0 && p.total > 0)
    notes.push(`Sur l'ardoise : ${formaterMontant(p.ardoise, devise)}${p.paye > 0 ? ` (payé ${formaterMontant(p.paye, devise)} en ${p.mode})` : ''}`);
  return notes;
}

/** The tab is no way money comes in: a bill on tab with something paid asks how that part was paid. */
export function questionAddition(v: Valeurs, devise: string) {
  if (texteOuVide(v.mode_reglement) !== MODE_ARDOISE) return undefined;
  const paye = partsAddition(v).paye;
  if (paye <= 0) return undefined;
  return {
    libelle: `Partie payée (${formaterMontant(paye, devise)}) réglée en`,
    options: modesEncaissement(),
    reponse: (mode: string): Valeurs => ({ mode_reglement: mode, statut: STATUT_ARDOISE }),
  };
}

/**
 * Bills name their regular: renaming one whose tab bills carry the old name takes them off his
 * balance, so the form says so before the save.
 */
export function avertissementRenommage(v: Valeurs, tables: Registres, devise: string): string | undefined {
  const avant = (tables[HABITUES.table] ?? []).find((h) => h.id !== undefined && h.id === v.id);
  if (!avant || fichesNommees([avant], v.nom_complet).length > 0) return undefined;
  const compte = comptesHabitues(tables[HABITUES.table] ?? [], tables[ADDITIONS.table] ?? []).get(avant);
  if (!compte || compte.additions.length === 0) return undefined;
  const du = compte.consomme - compte.regle;
  return `Attention : ${compte.additions.length} addition(s) sur l'ardoise portent le nom « ${texteOuVide(avant.nom_complet)} » (${formaterMontant(du, devise)} dus) : renommé, l'habitué ne les compte plus dans son ardoise.`;
}

/** The question before saving an amount paid far above the total: `paye` and `total` are field keys. */
function confirmationMontant(module: DefinitionModule, paye: string, total: string, devise: string) {
  const libelle = (cle: string) => module.champs.find((c) => c.cle === cle)?.libelle ?? cle;
  return (fiche: Valeurs) => {
    const v = calculerChamps(module, fiche);
    return questionMontantDouteux(
      { libelle: libelle(paye), montant: nombre(v[paye]) },
      { libelle: libelle(total), montant: nombre(v[total]) },
      devise,
    );
  };
}

/** The checks of one register; the same object each time, so screens need not re-render for it. */
export function controlesRegistre(module: DefinitionModule, devise: string, coupure = COUPURE_DEFAUT): ControlesModule | undefined {
  if (module.id !== HABITUES.id && module.id !== ADDITIONS.id) return undefined;
  const cle = `${module.id}|${devise}|${coupure}`;
  let c = memoire.get(cle);
  if (!c) {
    c =
      module.id === HABITUES.id
        ? {
            marques: (f) => (depassePlafond(f) ? PLAFOND : AUCUNE),
            actionFiche: actionEncaissement(HABITUES, devise, coupure),
            confirmationAvantEnregistrement: confirmationMontant(HABITUES, 'montant_verse', 'montant_attendu', devise),
            avertissementSaisie: {
              tables: [HABITUES.table, ADDITIONS.table],
              texte: (v, tables) => avertissementRenommage(v, tables, devise),
            },
          }
        : {
            avertissementSaisie: {
              tables: [HABITUES.table, ADDITIONS.table],
              texte(addition, tables) {
                const h = habitueAuDelaDuPlafond(addition, tables);
                return h && `${alertePlafond(h, devise)} Mettre cette addition sur son ardoise l'augmente encore.`;
              },
            },
            async avertissementApresEnregistrement(addition, lire) {
              // Read after the save: the bill just written counts in the balance.
              const [habitues, additions] = await Promise.all([lire(HABITUES.table), lire(ADDITIONS.table)]);
              const h = habitueAuDelaDuPlafond(addition, { [HABITUES.table]: habitues, [ADDITIONS.table]: additions });
              return h && messagePlafond(texteOuVide(h.nom_complet), h.reste_a_payer, h.plafond_ardoise, devise);
            },
            actionFiche: actionEncaissement(ADDITIONS, devise, coupure),
            confirmationAvantEnregistrement: confirmationMontant(ADDITIONS, 'montant_verse', 'montant_total', devise),
            notesSaisie: (v) => notesAddition(v, devise),
            questionSaisie: (v) => questionAddition(v, devise),
          };
    memoire.set(cle, c);
  }
  return c;
}

const memoire = new Map<string, ControlesModule>();

