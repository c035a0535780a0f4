// The drawer of an evening: per payment mode, what came in (bills, settlements, other till entries),
// what went out (till expenses, purchases paid that evening) and what should be left.
import { estAnnulee, estEntree } from '../engine/catalogue';
import { calculerChamps, type Valeurs } from '../engine/modele';
import { soireeDeDate, soireeDeFiche } from '../engine/soirees';
import { nombre } from '../engine/valeurs';
import { texteOuVide } from '../texte';
import {
  ACHATS,
  CAISSE,
  COUPURE_DEFAUT,
  estReglement,
  MODE_INCONNU,
  modesEncaissement,
  parcourirPaiements,
  reelles,
  type Registres,
} from './soiree';

export const MODE_ESPECES = 'Espèces';
export const LIBELLE_ESPECES_ATTENDUES = 'Espèces attendues en caisse';

export interface LigneTiroir {
  mode: string;
  /** Bills, settlements and the till's other entries. */
  entrees: number;
  /** Till expenses (every movement that is not an entry). */
  depenses: number;
  /** Purchases paid that evening by this mode. */
  achats: number;
  net: number;
}

export interface AchatDuSoir {
  achat: Valeurs;
  total: number;
  /** What was paid on this evening (0 when it was paid on another one, or not at all). */
  payeCeSoir: number;
  /** How it was paid; older purchases that never said read as unknown. */
  mode: string;
  reste: number;
}

export interface Tiroir {
  jour: string;
  parMode: LigneTiroir[];
  entrees: number;
  sorties: number;
  net: number;
  /** The cash line's net: what the drawer should hold. */
  especesAttendues: number;
  /** Cash in less till expenses, before any purchase. */
  especesAvantAchats: number;
  /** Purchases of the evening: delivered then, or paid then. */
  achats: AchatDuSoir[];
}

const modeDe = (v: unknown) => texteOuVide(v).trim() || MODE_INCONNU;

/** The part of a purchase paid, capped at its total (change given back by the supplier is no payment). */
function partsAchat(f: Valeurs) {
  const c = calculerChamps(ACHATS, f);
  const total = nombre(c.montant_total);
  return { total, paye: Math.min(nombre(f.montant_verse), total), reste: nombre(c.reste_a_payer) };
}

/** The evening a purchase was paid: its payment date read against the cut-off, else the purchase's own evening. */
export function soireePaiementAchat(f: Valeurs, coupure: number): string {
  if (texteOuVide(f.date_paiement).trim() === '') return soireeDeFiche(ACHATS, f, coupure);
  return soireeDeDate(f, 'date_paiement', coupure);
}

export function achatsDuSoir(r: Registres, jour: string, coupure = COUPURE_DEFAUT): AchatDuSoir[] {
  const achats: AchatDuSoir[] = [];
  for (const f of reelles(r, ACHATS)) {
    if (estAnnulee(f)) continue;
    const paieCeSoir = soireePaiementAchat(f, coupure) === jour;
    if (!paieCeSoir && soireeDeFiche(ACHATS, f, coupure) !== jour) continue;
    const p = partsAchat(f);
    achats.push({ achat: f, total: p.total, payeCeSoir: paieCeSoir ? p.paye : 0, mode: modeDe(f.mode_paiement), reste: p.reste });
  }
  return achats;
}

export function tiroirDuSoir(r: Registres, jour: string, coupure = COUPURE_DEFAUT): Tiroir {
  const lignes = new Map<string, LigneTiroir>();
  const ligne = (mode: string) => {
    let l = lignes.get(mode);
    if (!l) lignes.set(mode, (l = { mode, entrees: 0, depenses: 0, achats: 0, net: 0 }));
    return l;
  };
  for (const mode of modesEncaissement()) ligne(mode);

  parcourirPaiements(r, coupure, (soiree, mode, montant) => {
    if (soiree === jour) ligne(mode).entrees += montant;
  });
  for (const f of reelles(r, CAISSE)) {
    // Settlements were counted with the bills.
    if (estAnnulee(f) || estReglement(f) || soireeDeFiche(CAISSE, f, coupure) !== jour) continue;
    const l = ligne(modeDe(f.mode_paiement));
    if (estEntree(f)) l.entrees += nombre(f.montant_mvt);
    else l.depenses += nombre(f.montant_mvt);
  }
  const achats = achatsDuSoir(r, jour, coupure);
  for (const a of achats) if (a.payeCeSoir > 0) ligne(a.mode).achats += a.payeCeSoir;

  const parMode = [...lignes.values()];
  let entrees = 0;
  let sorties = 0;
  for (const l of parMode) {
    l.net = l.entrees - l.depenses - l.achats;
    entrees += l.entrees;
    sorties += l.depenses + l.achats;
  }
  const especes = ligne(MODE_ESPECES);
  return {
    jour,
    parMode,
    entrees,
    sorties,
    net: entrees - sorties,
    especesAttendues: especes.net,
    especesAvantAchats: especes.entrees - especes.depenses,
    achats,
  };
}

/** How the expected cash is reached, as label and value rows; the last row is the expected cash. */
export function lignesEspeces(t: Tiroir, montant: (v: number) => string): [string, string][] {
  const e = t.parMode.find((l) => l.mode === MODE_ESPECES);
  return [
    ['Entrées en espèces', montant(e?.entrees ?? 0)],
    ['Dépenses de caisse en espèces', montant(-(e?.depenses ?? 0))],
    ['Espèces avant achats', montant(t.especesAvantAchats)],
    ['Achats payés en espèces', montant(-(e?.achats ?? 0))],
    [LIBELLE_ESPECES_ATTENDUES, montant(t.especesAttendues)],
  ];
}
