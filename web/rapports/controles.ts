// What the register screens check for the evening: the ceiling badge on regulars and the warning
// after a bill put on the tab of a regular already past the ceiling.
import type { ControlesModule } from '../registres/controles';
import type { DefinitionModule } from '../engine/catalogue';
import { formaterMontant } from '../engine/valeurs';
import { texteOuVide } from '../texte';
import { ADDITIONS, depassePlafond, habitueAuDelaDuPlafond, HABITUES, MARQUE_PLAFOND } from './soiree';

const AUCUNE: readonly string[] = [];
const PLAFOND: readonly string[] = [MARQUE_PLAFOND];

export function messagePlafond(nom: string, reste: unknown, plafond: unknown, devise: string): string {
  return `Attention : l'ardoise de ${nom} (${formaterMontant(reste, devise)}) dépasse déjà son plafond de ${formaterMontant(plafond, devise)}. L'addition est bien enregistrée.`;
}

/** The checks of one register; the same object each time, so screens need not re-render for it. */
export function controlesRegistre(module: DefinitionModule, devise: string): ControlesModule | undefined {
  if (module.id === HABITUES.id) return CONTROLES_HABITUES;
  if (module.id !== ADDITIONS.id) return undefined;
  let c = parDevise.get(devise);
  if (!c) {
    c = {
      async avertissementApresEnregistrement(addition, lire) {
        const h = habitueAuDelaDuPlafond(addition, await lire(HABITUES.table));
        return h && messagePlafond(texteOuVide(h.nom_complet), h.reste_a_payer, h.plafond_ardoise, devise);
      },
    };
    parDevise.set(devise, c);
  }
  return c;
}

const CONTROLES_HABITUES: ControlesModule = { marques: (f) => (depassePlafond(f) ? PLAFOND : AUCUNE) };
const parDevise = new Map<string, ControlesModule>();
