// CSV exchange in French spreadsheet conventions: UTF-8 with BOM, ";" separator, CR LF.

import { texteOuVide } from '../texte';
import { calculerChamps, type DefinitionChamp, type DefinitionModule, type Valeurs } from './catalogue';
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

/** Lines cut at LF or CR LF outside quoted cells; blank lines dropped. */
export function decouperLignes(texte: string): string[] {
  const lignes: string[] = [];
  let dansGuillemets = false;
  let debut = 0;
  for (let i = 0; i < texte.length; i++) {
    const ch = texte[i];
    if (ch === '"') dansGuillemets = !dansGuillemets;
    else if (ch === '\n' && !dansGuillemets) {
      const fin = i > debut && texte[i - 1] === '\r' ? i - 1 : i;
      lignes.push(texte.slice(debut, fin));
      debut = i + 1;
    }
  }
  lignes.push(texte.slice(debut));
  return lignes.filter((l) => l.trim() !== '');
}

export function decouperCellules(ligne: string, separateur: string): string[] {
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

/** Records read from a CSV text, with automatic values and formulas filled; null when it holds no row. */
export function lireCsv(module: DefinitionModule, texte: string): LectureCsv | null {
  const lignes = decouperLignes(texte.replace(/^\uFEFF/, ''));
  if (lignes.length < 2) return null;
  const separateur = lignes[0].includes(';') ? ';' : ',';
  const entetes = decouperCellules(lignes[0], separateur).map((e) => e.toLowerCase());
  const champs = entetes.map((e) =>
    module.champs.find((c) => c.cle.toLowerCase() === e || c.libelle.toLowerCase() === e),
  );
  const remarques: string[] = [];
  const fiches = lignes.slice(1).map((ligne, rang) => {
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
        remarques.push(`ligne ${rang + 2} : ${lu.remarque}`);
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
  });
  return { fiches, remarques };
}

const REMARQUES_MONTREES = 8;

function texteRemarques(remarques: readonly string[]): string {
  if (!remarques.length) return '';
  const montrees = remarques.slice(0, REMARQUES_MONTREES).join(' ; ');
  const reste = remarques.length - REMARQUES_MONTREES;
  return ` ${remarques.length} valeur(s) laissée(s) vide(s) : ${montrees}${reste > 0 ? ` ; et ${reste} autre(s)` : ''}.`;
}

/**
 * Writes each row as a new record through the write path and returns the screen message. Rows are
 * queued in order; a path that allows it keeps several writes in flight so that the store never
 * waits for the page between two transactions.
 */
export async function importerCsv(
  module: DefinitionModule,
  texte: string,
  chemin: Pick<CheminEcriture, 'ecrire' | 'ecrituresSimultanees'>,
  /** Called every 250 rows written, with the rows written and the rows read. */
  progression?: (faites: number, total: number) => void,
): Promise<{ n: number; message: string }> {
  let n = 0;
  let panne = false;
  let remarques: string[] = [];
  const fenetre = Math.max(1, chemin.ecrituresSimultanees ?? 1);
  const enCours = new Set<Promise<void>>();
  try {
    const lu = lireCsv(module, texte);
    if (!lu) return { n: 0, message: MESSAGE_CSV_VIDE };
    remarques = lu.remarques;
    for (const f of lu.fiches) {
      if (panne) break;
      const ecriture: Promise<void> = chemin
        .ecrire(module.table, f)
        .then(
          (r) => {
            if (r.ok && ++n % 250 === 0) progression?.(n, lu.fiches.length);
          },
          () => {
            panne = true;
          },
        )
        .finally(() => enCours.delete(ecriture));
      enCours.add(ecriture);
      if (enCours.size >= fenetre) await Promise.race(enCours);
    }
    await Promise.all(enCours);
  } catch {
    panne = true;
  }
  if (panne) return { n, message: MESSAGE_CSV_ILLISIBLE };
  return { n, message: `${n} ligne(s) importée(s) depuis le fichier CSV.${texteRemarques(remarques)}` };
}
