// CSV exchange in French spreadsheet conventions: UTF-8 with BOM, ";" separator, CR LF.

import { texteOuVide } from '../texte';
import { calculerChamps, estObligatoire, texteValeur, valeursParDefaut, type DefinitionChamp, type DefinitionModule, type Valeurs } from './modele';
import type { CheminEcriture } from './ecriture';
import { releveImporte, valeursACreer, valeursAEcrire } from './derives';
import { messageObligatoire, valeursEdition } from './formulaire';
import { normaliser } from './liste';
import { lireTexteLignes } from './lignes';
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
  for (const f of fiches) yield '\r\n' + module.champs.map((c) => celluleCsv(texteValeur(c, f[c.cle]))).join(';');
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

/** A currency written after an amount ("1 200 FCFA"): dropped before the number is read. */
const DEVISE_FINALE = /(f\.?cfa|cfa|xaf|xof|frs?|f|€)$/i;
/** "1.200" or "12.500.000": dots between groups of three digits are thousands, as people write them. */
const MILLIERS_POINTES = /^-?[0-9]{1,3}(\.[0-9]{3})+$/;

/**
 * A number cell as people write amounts ("1 200", "1 200 FCFA", "1.200"), or the reason it is
 * refused ("abc", a negative, "12,5" for a whole quantity). An empty cell reads 0.
 */
export function lireNombreCsv(cellule: string, c: DefinitionChamp): { valeur: number } | { refus: string } {
  let t = cellule.replace(/\s/g, '');
  if (c.type === 'montant') t = t.replace(DEVISE_FINALE, '');
  if (t === '') return { valeur: 0 };
  if (MILLIERS_POINTES.test(t)) t = t.replace(/\./g, '');
  const e = verifierNombre(c.libelle, c.type, t);
  return e ? { refus: `${e.replace(/\.$/, '')} : ${cellule}` } : { valeur: Number(t) };
}

/** A date cell in display form (an ISO date is turned round), or the reason it is refused. */
function dateCsv(cellule: string, c: DefinitionChamp): { valeur: string } | { refus: string } {
  if (cellule === '') return { valeur: '' };
  const r = validerDate(isoVersAffichage(cellule));
  return r.valide ? { valeur: isoVersAffichage(cellule) } : { refus: `${c.libelle} : ${r.erreur.replace(/\.$/, '')}` };
}

/** A choice cell as one of the field's options, matched without case or accents; refused when none. */
function choixCsv(cellule: string, c: DefinitionChamp): { valeur: string } | { refus: string } {
  if (cellule === '') return { valeur: '' };
  const cible = normaliser(cellule);
  const option = (c.options ?? []).find((o) => normaliser(o) === cible);
  return option !== undefined ? { valeur: option } : { refus: `« ${cellule} » n'est pas un choix possible de « ${c.libelle} »` };
}

function lireCellule(cellule: string, c: DefinitionChamp): { valeur: unknown } | { refus: string } {
  if (c.type === 'entier' || c.type === 'montant') return lireNombreCsv(cellule, c);
  if (c.type === 'date') return dateCsv(cellule, c);
  if ((c.type === 'select' || c.type === 'statut') && c.options?.length) return choixCsv(cellule, c);
  if (c.type === 'lignes') {
    const lu = lireTexteLignes(cellule);
    return 'refus' in lu ? { refus: `${c.libelle} : ${lu.refus}` } : { valeur: lu.lignes };
  }
  return { valeur: cellule };
}

/** What to do with a row whose code a stored record already holds. */
export type CodesExistants = 'refuser' | 'mettreAJour';

/** One data row of a file: the record to write, or why it is refused. */
export interface LigneCsv {
  /** Line in the file (the header is line 1). */
  numero: number;
  fiche?: Valeurs;
  /** The stored record's version when the row updates it. */
  versionBase?: number;
  refus?: string;
}

/** A CSV file's rows read a slice at a time, so a long file is never read in one task. */
interface LecteurCsv {
  /** Data rows in the file. */
  total: number;
  /** The next `n` rows (fewer at the end, none once every row is read). */
  lire(n: number): LigneCsv[];
}

interface OptionsLecture {
  /** The register's stored records: a row carrying one of their codes updates it or is refused. */
  existantes?: readonly Valeurs[];
  codesExistants?: CodesExistants;
}

const vide = (v: unknown) => texteOuVide(v).trim() === '';

/**
 * Reads rows from the lines of a CSV text (BOM removed); null when it holds no row. A new row takes
 * the values a new form starts with where the file says nothing (automatic code, today, first
 * option, 0), then must hold every required field, as the form requires.
 */
function lecteurCsv(module: DefinitionModule, lignes: readonly string[], o: OptionsLecture = {}): LecteurCsv | null {
  if (lignes.length < 2) return null;
  const separateur = lignes[0].includes(';') ? ';' : ',';
  const entetes = decouperCellules(lignes[0], separateur).map((e) => e.toLowerCase());
  const champs = entetes.map((e) =>
    module.champs.find((c) => c.cle.toLowerCase() === e || c.libelle.toLowerCase() === e),
  );
  const uniques = module.champs.filter((c) => c.unique);
  // Per code field: stored records by code, and the line that first carried each code of the file.
  const stockees = new Map(uniques.map((c) => [c.cle, new Map((o.existantes ?? []).map((f) => [texteOuVide(f[c.cle]), f]))]));
  const vus = new Map(uniques.map((c) => [c.cle, new Map<string, number>()]));

  const ligneCsv = (ligne: string, numero: number): LigneCsv => {
    const cellules = decouperCellules(ligne, separateur);
    const lues: Valeurs = {};
    const refus: string[] = [];
    champs.forEach((c, i) => {
      if (!c || c.type === 'calcule' || i >= cellules.length) return;
      const lu = lireCellule(cellules[i], c);
      if ('refus' in lu) refus.push(lu.refus);
      else if (!vide(lu.valeur)) lues[c.cle] = lu.valeur;
    });
    let stockee: Valeurs | undefined;
    for (const c of uniques) {
      const code = texteOuVide(lues[c.cle]).trim();
      if (code === '') continue;
      const avant = vus.get(c.cle)!.get(code);
      if (avant !== undefined) refus.push(`Le code « ${code} » figure déjà à la ligne ${avant}`);
      else vus.get(c.cle)!.set(code, numero);
      const f = stockees.get(c.cle)!.get(code);
      if (!f) continue;
      if (o.codesExistants === 'mettreAJour') stockee = f;
      else refus.push(`Le code « ${code} » existe déjà`);
    }
    let v: Valeurs;
    if (stockee) {
      // An update changes what the file says and keeps the rest; an empty cell keeps the stored value.
      v = { ...valeursEdition(module, stockee), ...Object.fromEntries(Object.entries(lues).filter(([, x]) => !vide(x))) };
      // A figure derived from other records comes back as the file shows it (the regular's bills
      // included): the stored, typed one stays, or the bills would count twice. A stock is the
      // exception: the file counts it.
      const releve = module.derives?.releve?.champ;
      v = { ...valeursAEcrire(module, v, stockee), ...(releve ? { [releve]: v[releve] } : {}) };
    } else {
      const defaut = valeursParDefaut(module);
      v = {};
      for (const c of module.champs) {
        const nombre = c.type === 'entier' || c.type === 'montant';
        v[c.cle] = vide(lues[c.cle]) ? (nombre ? 0 : defaut[c.cle]) : lues[c.cle];
      }
    }
    // A stock in a file is a count made at the import.
    v = { ...calculerChamps(module, stockee ? releveImporte(module, v, stockee) : valeursACreer(module, v)), est_exemple: false };
    for (const c of module.champs) if (estObligatoire(module, c, v) && vide(v[c.cle])) refus.push(messageObligatoire(c).replace(/\.$/, ''));
    if (refus.length) return { numero, refus: refus.join(', ') };
    return stockee ? { numero, fiche: v, versionBase: Number(stockee.version_enregistrement) || 1 } : { numero, fiche: v };
  };

  let suivante = 1;
  return {
    total: lignes.length - 1,
    lire(n) {
      const lues: LigneCsv[] = [];
      for (const fin = Math.min(lignes.length, suivante + n); suivante < fin; suivante++) lues.push(ligneCsv(lignes[suivante], suivante + 1));
      return lues;
    },
  };
}

export interface LectureCsv {
  /** The rows that can be written. */
  fiches: Valeurs[];
  /** One line per refused row: "ligne 7 : Date mise à jour : …" (the header is line 1). */
  refus: string[];
}

/** Windows-1252 bytes 0x80 to 0x9F (the rest is Latin-1); a byte it leaves unassigned keeps its code. */
const CP1252_80_9F = [
  0x20ac, 0x81, 0x201a, 0x192, 0x201e, 0x2026, 0x2020, 0x2021, 0x2c6, 0x2030, 0x160, 0x2039, 0x152, 0x8d, 0x17d, 0x8f,
  0x90, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x2dc, 0x2122, 0x161, 0x203a, 0x153, 0x9d, 0x17e, 0x178,
];

/**
 * The text of a CSV file's bytes: UTF-8 when they are valid UTF-8, else Windows-1252, what a
 * spreadsheet saves by default in French ("Jus de foléré", "Bœuf" keep their letters either way).
 * Decoded by hand: some runtimes read "windows-1252" as Latin-1, losing "œ", "’" and "€".
 */
export function decoderCsv(octets: Uint8Array): string {
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(octets);
  } catch {
    let t = '';
    for (let i = 0; i < octets.length; i += 8192) {
      const tranche = Array.from(octets.subarray(i, i + 8192), (o) => (o >= 0x80 && o <= 0x9f ? CP1252_80_9F[o - 0x80] : o));
      t += String.fromCharCode(...tranche);
    }
    return t;
  }
}

const sansBom = (texte: string) => texte.replace(/^\uFEFF/, '');

const texteRefus = (l: LigneCsv) => `ligne ${l.numero} : ${l.refus}`;

/** Records read from a CSV text, with automatic values and formulas filled; null when it holds no row. */
export function lireCsv(module: DefinitionModule, texte: string, o: OptionsLecture = {}): LectureCsv | null {
  const lecteur = lecteurCsv(module, decouperLignes(sansBom(texte)), o);
  if (!lecteur) return null;
  const lignes = lecteur.lire(Infinity);
  return { fiches: lignes.flatMap((l) => (l.fiche ? [l.fiche] : [])), refus: lignes.filter((l) => l.refus).map(texteRefus) };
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

const REFUS_MONTRES = 8;

/** The summary: rows written (updates among them), then the refused rows by line. */
export function texteImport(n: number, misesAJour: number, refus: readonly string[]): string {
  let t = `${n} ligne(s) importée(s) depuis le fichier CSV.`;
  if (misesAJour > 0) t = `${t.slice(0, -1)}, dont ${misesAJour} fiche(s) mise(s) à jour.`;
  if (!refus.length) return t;
  const reste = refus.length - REFUS_MONTRES;
  return `${t} ${refus.length} ligne(s) refusée(s) : ${refus.slice(0, REFUS_MONTRES).join(' ; ')}${reste > 0 ? ` ; et ${reste} autre(s)` : ''}.`;
}

/** Rows read and written together on a path that writes in batches. */
const LIGNES_PAR_LOT = 250;

/**
 * Writes each accepted row through the write path (a new record, or the stored record it updates)
 * and returns the screen message. The text is read a slice of rows at a time. A path that writes in
 * batches gets the rows a batch at a time; otherwise rows are queued in order, and a path that
 * allows it keeps several writes in flight so that the store never waits for the page between two
 * transactions.
 */
export async function importerCsv(
  module: DefinitionModule,
  texte: string,
  chemin: Pick<CheminEcriture, 'ecrire' | 'ecrituresSimultanees' | 'importeur'> & Partial<Pick<CheminEcriture, 'lire'>>,
  /** Called every 250 rows, with the rows written and the rows in the file. */
  progression?: (faites: number, total: number) => void,
  /** A row whose code a stored record holds: refused, or written over that record. */
  codesExistants: CodesExistants = 'refuser',
): Promise<{ n: number; message: string }> {
  let n = 0;
  let misesAJour = 0;
  let panne = false;
  const refus: { numero: number; texte: string }[] = [];
  const fenetre = Math.max(1, chemin.ecrituresSimultanees ?? 1);
  const enCours = new Set<Promise<void>>();
  const respirer = respiration();
  try {
    const lignes = await lignesEnTranches(texte, respirer);
    if (lignes.length < 2) return { n: 0, message: MESSAGE_CSV_VIDE };
    const existantes = chemin.lire ? await chemin.lire(module.table) : [];
    const lecteur = lecteurCsv(module, lignes, { existantes, codesExistants })!;
    const ecrireLot = chemin.importeur?.(module.table);
    for (let lot = lecteur.lire(LIGNES_PAR_LOT); lot.length > 0 && !panne; lot = lecteur.lire(LIGNES_PAR_LOT)) {
      for (const l of lot) if (l.refus) refus.push({ numero: l.numero, texte: texteRefus(l) });
      const acceptees = lot.filter((l) => l.fiche);
      if (ecrireLot) {
        await ecrireLot(acceptees.map((l) => l.fiche!));
        n += acceptees.length;
        misesAJour += acceptees.filter((l) => l.versionBase !== undefined).length;
        if (lot.length === LIGNES_PAR_LOT) progression?.(n, lecteur.total);
      } else
        for (const l of acceptees) {
          if (panne) break;
          const ecriture: Promise<void> = chemin
            .ecrire(module.table, l.fiche!, l.versionBase)
            .then(
              (r) => {
                if (!r.ok) return void refus.push({ numero: l.numero, texte: `ligne ${l.numero} : ${r.message || 'Enregistrement non appliqué.'}` });
                if (l.versionBase !== undefined) misesAJour++;
                if (++n % LIGNES_PAR_LOT === 0) progression?.(n, lecteur.total);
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
  // Writes in flight finish out of order: refusals are listed in file order.
  refus.sort((a, b) => a.numero - b.numero);
  return { n, message: texteImport(n, misesAJour, refus.map((r) => r.texte)) };
}
