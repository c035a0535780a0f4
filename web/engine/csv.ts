// CSV exchange in French spreadsheet conventions: UTF-8 with BOM, ";" separator, CR LF.

import { texteOuVide } from '../texte';
import { calculerChamps, type DefinitionChamp, type DefinitionModule, type Valeurs } from './modele';
import type { CheminEcriture } from './ecriture';
import { aujourdhui, isoVersAffichage, validerDate, verifierNombre } from './valeurs';

const BOM = '\uFEFF';

export const MESSAGE_CSV_VIDE = 'Le fichier CSV ne contient aucune donnée à importer.';
export const MESSAGE_CSV_ILLISIBLE = "Impossible de lire ce fichier CSV. Vérifiez l'encodage UTF-8 et les colonnes.";

export function celluleCsv(v: unknown): string {
  const t = texteOuVide(v);
  return /[;"\r\n]/.test(t) ? `"${t.replace(/"/g, '""')}"` : t;
}

/** The CSV text in pieces, one line each, so a long export can pause between them. */
export function* morceauxCsv(module: DefinitionModule, fiches: readonly Valeurs[]): Generator<string, void, undefined> {
  yield BOM + module.champs.map((c) => celluleCsv(c.libelle)).join(';');
  for (const f of fiches) yield '\r\n' + module.champs.map((c) => celluleCsv(f[c.cle])).join(';');
}

export function ecrireCsv(module: DefinitionModule, fiches: readonly Valeurs[]): string {
  return [...morceauxCsv(module, fiches)].join('');
}

export const nomFichierCsv = (module: DefinitionModule) => `${module.id}-${aujourdhui().replace(/\//g, '-')}.csv`;

/** Lines cut at LF or CR LF outside quoted cells, one at a time; blank lines dropped. */
export function* lignesCsv(texte: string): Generator<string, void, undefined> {
  let dansGuillemets = false;
  let debut = 0;
  for (let i = 0; i < texte.length; i++) {
    const ch = texte.charCodeAt(i);
    if (ch === 34) dansGuillemets = !dansGuillemets;
    else if (ch === 10 && !dansGuillemets) {
      const fin = i > debut && texte.charCodeAt(i - 1) === 13 ? i - 1 : i;
      const ligne = texte.slice(debut, fin);
      if (ligne.trim() !== '') yield ligne;
      debut = i + 1;
    }
  }
  const derniere = texte.slice(debut);
  if (derniere.trim() !== '') yield derniere;
}

export const decouperLignes = (texte: string): string[] => [...lignesCsv(texte)];

export function decouperCellules(ligne: string, separateur: string): string[] {
  // Most lines quote nothing: cut at once rather than rebuilding each cell character by character.
  if (!ligne.includes('"')) return ligne.split(separateur).map((c) => c.trim());
  const cellules: string[] = [];
  let courante = '';
  let dansGuillemets = false;
  for (let i = 0; i < ligne.length; i++) {
    const ch = ligne[i];
    if (dansGuillemets) {
      if (ch === '"') {
        if (ligne[i + 1] === '"') {
          courante += '"';
          i++;
        } else dansGuillemets = false;
      } else courante += ch;
    } else if (ch === '"') dansGuillemets = true;
    else if (ch === separateur) {
      cellules.push(courante.trim());
      courante = '';
    } else courante += ch;
  }
  cellules.push(courante.trim());
  return cellules;
}

/** A number cell read as stored, or the remark that leaves it empty. */
function nombreCsv(cellule: string, c: DefinitionChamp): { valeur: number | '' } | { remarque: string } {
  const t = cellule.replace(/\s/g, '');
  if (t === '') return { valeur: 0 };
  const n = /^-?[0-9]*([.,][0-9]*)?$/.test(t) && /[0-9]/.test(t) ? Number(t.replace(',', '.')) : NaN;
  if (!Number.isFinite(n)) return { remarque: `nombre invalide ${cellule} (${c.libelle})` };
  const e = verifierNombre(c.libelle, c.type, n);
  return e ? { remarque: `${e.replace(/\.$/, '')} : ${cellule}` } : { valeur: n };
}

/** A date cell in display form (an ISO date is turned round), or the remark that leaves it empty. */
function dateCsv(cellule: string): { valeur: string } | { remarque: string } {
  if (cellule === '') return { valeur: '' };
  const r = validerDate(isoVersAffichage(cellule));
  return r.valide ? { valeur: isoVersAffichage(cellule) } : { remarque: `date invalide ${cellule}` };
}

export interface LectureCsv {
  fiches: Valeurs[];
  /** One line per cell left empty: "ligne 7 : date invalide 31/02/2026" (the header is line 1). */
  remarques: string[];
}

/** A CSV file's rows read a slice at a time, so a long file is never read in one task. */
interface LecteurCsv {
  /** Data rows in the file. */
  total: number;
  /** Remarks of the rows read so far. */
  remarques: string[];
  /** The next `n` rows as records (fewer at the end, none once every row is read). */
  lire(n: number): Valeurs[];
}

/** Reads rows from the lines of a CSV text (BOM removed); null when it holds no row. */
function lecteurCsv(module: DefinitionModule, lignes: readonly string[]): LecteurCsv | null {
  if (lignes.length < 2) return null;
  const separateur = lignes[0].includes(';') ? ';' : ',';
  const entetes = decouperCellules(lignes[0], separateur).map((e) => e.toLowerCase());
  const champs = entetes.map((e) =>
    module.champs.find((c) => c.cle.toLowerCase() === e || c.libelle.toLowerCase() === e),
  );
  const remarques: string[] = [];
  // Records with automatic values and formulas filled; `numero` is the line in the file (header is 1).
  const fiche = (ligne: string, numero: number): Valeurs => {
    const cellules = decouperCellules(ligne, separateur);
    let v: Valeurs = { est_exemple: false };
    // A refused cell stays empty: no automatic value (today's date, say) takes its place.
    const refusees = new Set<string>();
    champs.forEach((c, i) => {
      if (!c || i >= cellules.length) return;
      const lu =
        c.type === 'entier' || c.type === 'montant'
          ? nombreCsv(cellules[i], c)
          : c.type === 'date'
            ? dateCsv(cellules[i])
            : { valeur: cellules[i] };
      if ('valeur' in lu) v[c.cle] = lu.valeur;
      else {
        remarques.push(`ligne ${numero} : ${lu.remarque}`);
        v[c.cle] = '';
        refusees.add(c.cle);
      }
    });
    v = calculerChamps(module, v);
    for (const c of module.champs) {
      if (c.type === 'calcule' || !c.auto) continue;
      const x = v[c.cle];
      if ((x === undefined || x === null || x === '') && !refusees.has(c.cle)) v[c.cle] = c.auto();
    }
    return v;
  };
  let suivante = 1;
  return {
    total: lignes.length - 1,
    remarques,
    lire(n) {
      const fiches: Valeurs[] = [];
      for (const fin = Math.min(lignes.length, suivante + n); suivante < fin; suivante++) fiches.push(fiche(lignes[suivante], suivante + 1));
      return fiches;
    },
  };
}

const sansBom = (texte: string) => texte.replace(/^\uFEFF/, '');

/** Records read from a CSV text, with automatic values and formulas filled; null when it holds no row. */
export function lireCsv(module: DefinitionModule, texte: string): LectureCsv | null {
  const lecteur = lecteurCsv(module, decouperLignes(sansBom(texte)));
  return lecteur && { fiches: lecteur.lire(Infinity), remarques: lecteur.remarques };
}

/**
 * Lets the page handle input and paint once a slice of work has run for a while: a long file is
 * cut and read in slices. Timed by the clock, so a short import never waits.
 */
function respiration(): () => Promise<void> {
  let depuis = performance.now();
  return async () => {
    if (performance.now() - depuis < 30) return;
    await new Promise((ok) => setTimeout(ok, 0));
    depuis = performance.now();
  };
}

/** The lines of a CSV text, cut with pauses. */
async function lignesEnTranches(texte: string, respirer: () => Promise<void>): Promise<string[]> {
  const lignes: string[] = [];
  for (const l of lignesCsv(sansBom(texte))) if (lignes.push(l) % 1000 === 0) await respirer();
  return lignes;
}

const REMARQUES_MONTREES = 8;

function texteRemarques(remarques: readonly string[]): string {
  if (!remarques.length) return '';
  const montrees = remarques.slice(0, REMARQUES_MONTREES).join(' ; ');
  const reste = remarques.length - REMARQUES_MONTREES;
  return ` ${remarques.length} valeur(s) laissée(s) vide(s) : ${montrees}${reste > 0 ? ` ; et ${reste} autre(s)` : ''}.`;
}

/** Rows read and written together on a path that writes in batches. */
const LIGNES_PAR_LOT = 250;

/**
 * Writes each row as a new record through the write path and returns the screen message. The text
 * is read a slice of rows at a time. A path that writes in batches gets the rows a batch at a time;
 * otherwise rows are queued in order, and a path that allows it keeps several writes in flight so
 * that the store never waits for the page between two transactions.
 */
export async function importerCsv(
  module: DefinitionModule,
  texte: string,
  chemin: Pick<CheminEcriture, 'ecrire' | 'ecrituresSimultanees' | 'importeur'>,
  /** Called every 250 rows written, with the rows written and the rows read. */
  progression?: (faites: number, total: number) => void,
): Promise<{ n: number; message: string }> {
  let n = 0;
  let panne = false;
  let remarques: string[] = [];
  const fenetre = Math.max(1, chemin.ecrituresSimultanees ?? 1);
  const enCours = new Set<Promise<void>>();
  const respirer = respiration();
  try {
    const lecteur = lecteurCsv(module, await lignesEnTranches(texte, respirer));
    if (!lecteur) return { n: 0, message: MESSAGE_CSV_VIDE };
    remarques = lecteur.remarques;
    const ecrireLot = chemin.importeur?.(module.table);
    for (let lot = lecteur.lire(LIGNES_PAR_LOT); lot.length > 0 && !panne; lot = lecteur.lire(LIGNES_PAR_LOT)) {
      if (ecrireLot) {
        await ecrireLot(lot);
        n += lot.length;
        if (n % LIGNES_PAR_LOT === 0) progression?.(n, lecteur.total);
      } else
        for (const f of lot) {
          if (panne) break;
          const ecriture: Promise<void> = chemin
            .ecrire(module.table, f)
            .then(
              (r) => {
                if (r.ok && ++n % LIGNES_PAR_LOT === 0) progression?.(n, lecteur.total);
              },
              () => {
                panne = true;
              },
            )
            .finally(() => enCours.delete(ecriture));
          enCours.add(ecriture);
          if (enCours.size >= fenetre) await Promise.race(enCours);
        }
      await respirer();
    }
    await Promise.all(enCours);
  } catch {
    panne = true;
  }
  if (panne) return { n, message: MESSAGE_CSV_ILLISIBLE };
  return { n, message: `${n} ligne(s) importée(s) depuis le fichier CSV.${texteRemarques(remarques)}` };
}
