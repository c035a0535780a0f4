// What each "Serveuse / Bar" hands over at the close: her bills of the evening, the money they
// brought by mode, the settlements she took, the tabs she opened, and the cash she must hand over.
import { estAnnulee } from '../engine/catalogue';
import { normaliser } from '../engine/liste';
import { calculerChamps } from '../engine/modele';
import { soireeDeFiche } from '../engine/soirees';
import { nombre } from '../engine/valeurs';
import { texteOuVide } from '../texte';
import {
  ADDITIONS,
  CAISSE,
  COUPURE_DEFAUT,
  estReglement,
  MODE_INCONNU,
  modesEncaissement,
  partsAddition,
  reelles,
  reglementsParSource,
  regleSur,
  STATUT_EN_SERVICE,
  type Registres,
} from './soiree';
import { MODE_ESPECES } from './tiroir';

export interface Remise {
  /** The name as first met on her bills (or on a settlement she took). */
  serveuse: string;
  nombreAdditions: number;
  /** Total of her bills. */
  total: number;
  /** What her bills brought per mode, every mode money comes in by listed (zero included). */
  additionsParMode: { mode: string; montant: number }[];
  /** Settlements (tabs, rests of bills) she took this evening, per mode met. */
  reglementsParMode: { mode: string; montant: number }[];
  nombreArdoises: number;
  /** What her bills of the evening still leave unpaid, on regulars' tabs. */
  ardoises: number;
  /** Cash from her bills and from the settlements she took. */
  aRemettreEspeces: number;
}

/** One person's name however it was typed: case, accents and spaces folded. */
export const cleNom = (nom: unknown) => normaliser(texteOuVide(nom)).replace(/\s+/g, ' ');

function ajouter(lignes: { mode: string; montant: number }[], mode: string, montant: number) {
  const l = lignes.find((x) => x.mode === mode);
  if (l) l.montant += montant;
  else lignes.push({ mode, montant });
}

/** The evening's hand-overs in alphabetical order of the waiters; `qui` keeps only those names. */
export function remisesDuSoir(r: Registres, jour: string, coupure = COUPURE_DEFAUT, qui?: readonly string[]): Remise[] {
  const gardes = qui ? new Set(qui.map(cleNom).filter((c) => c !== '')) : undefined;
  const remises = new Map<string, Remise>();
  const remise = (nom: unknown): Remise | undefined => {
    const cle = cleNom(nom) || cleNom(MODE_INCONNU);
    if (gardes && !gardes.has(cle)) return undefined;
    let x = remises.get(cle);
    if (!x) {
      x = {
        serveuse: texteOuVide(nom).trim() || MODE_INCONNU,
        nombreAdditions: 0,
        total: 0,
        additionsParMode: modesEncaissement().map((mode) => ({ mode, montant: 0 })),
        reglementsParMode: [],
        nombreArdoises: 0,
        ardoises: 0,
        aRemettreEspeces: 0,
      };
      remises.set(cle, x);
    }
    return x;
  };

  const regles = reglementsParSource(r);
  for (const f of reelles(r, ADDITIONS)) {
    if (estAnnulee(f) || soireeDeFiche(ADDITIONS, f, coupure) !== jour) continue;
    const x = remise(f.serveuse);
    if (!x) continue;
    const p = partsAddition(f, regleSur(regles, f));
    x.nombreAdditions++;
    x.total += p.total;
    if (p.paye > 0) ajouter(x.additionsParMode, p.mode, p.paye);
    // A bill still in service is not a tab yet, and a rest settled since is owed no more.
    const reste = nombre(calculerChamps(ADDITIONS, f).reste_a_payer);
    if (reste > 0 && texteOuVide(f.statut) !== STATUT_EN_SERVICE) {
      x.nombreArdoises++;
      x.ardoises += reste;
    }
  }
  for (const f of reelles(r, CAISSE)) {
    if (!estReglement(f) || soireeDeFiche(CAISSE, f, coupure) !== jour) continue;
    const x = remise(f.responsable);
    if (x) ajouter(x.reglementsParMode, texteOuVide(f.mode_paiement).trim() || MODE_INCONNU, nombre(f.montant_mvt));
  }
  for (const x of remises.values()) {
    const especes = (ls: { mode: string; montant: number }[]) => ls.find((l) => l.mode === MODE_ESPECES)?.montant ?? 0;
    x.aRemettreEspeces = especes(x.additionsParMode) + especes(x.reglementsParMode);
  }
  return [...remises.values()].sort((a, b) => a.serveuse.localeCompare(b.serveuse, 'fr'));
}

export const LIBELLE_A_REMETTRE = 'À remettre en espèces';

/** A hand-over as label and value rows, as home and the close print them; the last row is what to hand over. */
export function lignesRemise(x: Remise, montant: (v: number) => string): [string, string][] {
  return [
    ['Additions prises', String(x.nombreAdditions)],
    ['Total des additions', montant(x.total)],
    ...x.additionsParMode.map((l): [string, string] => [l.mode === MODE_ESPECES ? 'Espèces encaissées' : l.mode, montant(l.montant)]),
    ...x.reglementsParMode.map((l): [string, string] => [`Règlements encaissés (${l.mode})`, montant(l.montant)]),
    [`Ardoises ouvertes (${x.nombreArdoises})`, montant(x.ardoises)],
    [LIBELLE_A_REMETTRE, montant(x.aRemettreEspeces)],
  ];
}
