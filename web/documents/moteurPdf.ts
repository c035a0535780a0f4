// Loads pdfmake and its fonts once, on the first document, and renders page descriptions to Base64.
// Runs inside the PDF worker (or on the main thread where workers are missing).
import { definitionPdf, definitionRapportPdf, observateurSignature } from './pagePdf';
import { textesDessinables } from './glyphesPdf';
import type { DescriptionDocument, DescriptionRapport } from './description';

/** A message to the PDF worker and its answer. */
export interface DemandePdf {
  id: number;
  description?: DescriptionDocument;
  rapport?: DescriptionRapport;
  definition?: Record<string, unknown>;
}

export type ReponsePdf = { id: number; ok: true; base64: string } | { id: number; ok: false; message: string };

interface Moteur {
  createPdf(definition: Record<string, unknown>): { getBase64(): Promise<string> };
  famille: string;
}

const FACES: readonly [string, string][] = [
  ['normal', 'Regular'],
  ['bold', 'Medium'],
  ['italics', 'Italic'],
  ['bolditalics', 'MediumItalic'],
];
const FACES_INTER: readonly [string, string][] = [
  ['normal', 'Regular'],
  ['bold', 'Bold'],
  ['italics', 'Italic'],
  ['bolditalics', 'BoldItalic'],
];

/** Font files of a family; a missing face falls back to the regular file. */
export function policesFamille(vfs: Record<string, string>): { famille: string; faces: Record<string, string> } {
  const inter = 'Inter-Regular.ttf' in vfs;
  const famille = inter ? 'Inter' : 'Roboto';
  const faces: Record<string, string> = {};
  for (const [face, suffixe] of inter ? FACES_INTER : FACES) {
    const fichier = `${famille}-${suffixe}.ttf`;
    faces[face] = fichier in vfs ? fichier : `${famille}-Regular.ttf`;
  }
  return { famille, faces };
}

let chargement: Promise<Moteur> | null = null;

export function chargerMoteur(): Promise<Moteur> {
  chargement ??= Promise.all([import('pdfmake/build/pdfmake'), import('pdfmake/build/vfs_fonts')])
    .then(([m, v]) => {
      const pdfMake = ((m as { default?: unknown }).default ?? m) as typeof m.default;
      const vfs = ((v as { default?: unknown }).default ?? v) as Record<string, string>;
      // Bundled as a module, the font file does not register itself.
      pdfMake.addVirtualFileSystem(vfs);
      const { famille, faces } = policesFamille(vfs);
      pdfMake.fonts = { ...pdfMake.fonts, [famille]: faces };
      return { createPdf: (d: Record<string, unknown>) => pdfMake.createPdf(d), famille };
    })
    .catch((e: unknown) => {
      // A chunk that failed to load is tried again on the next document.
      chargement = null;
      throw e;
    });
  return chargement;
}

/**
 * Lays a document out; when the signature ends alone on the last page, lays it out again with the
 * last row kept with it. Every text handed to pdfmake loses the characters its font cannot draw.
 */
async function rendreAvecSignature(definition: (finGroupee: boolean) => Record<string, unknown>): Promise<string> {
  const m = await chargerMoteur();
  const observateur = observateurSignature();
  const premier = await m.createPdf({ ...textesDessinables(definition(false)), pageBreakBefore: observateur.pageBreakBefore }).getBase64();
  if (!observateur.seule()) return premier;
  return m.createPdf(textesDessinables(definition(true))).getBase64();
}

export async function rendreDescription(d: DescriptionDocument): Promise<string> {
  const m = await chargerMoteur();
  return rendreAvecSignature((fin) => definitionPdf(d, m.famille, fin));
}

export async function rendreRapport(r: DescriptionRapport): Promise<string> {
  const m = await chargerMoteur();
  return rendreAvecSignature((fin) => definitionRapportPdf(r, m.famille, fin));
}

/**
 * A worker message carries no functions, so a table's layout may be given as constants
 * (`{ hLineWidth: 0.75, paddingLeft: 8, … }`); they become the callbacks pdfmake calls.
 */
export function misesEnPageConstantes(noeud: unknown): unknown {
  if (Array.isArray(noeud)) return noeud.map(misesEnPageConstantes);
  if (noeud === null || typeof noeud !== 'object') return noeud;
  const copie: Record<string, unknown> = {};
  for (const [cle, valeur] of Object.entries(noeud)) copie[cle] = misesEnPageConstantes(valeur);
  if ('table' in copie && copie.layout !== null && typeof copie.layout === 'object') {
    copie.layout = Object.fromEntries(Object.entries(copie.layout).map(([k, v]) => [k, typeof v === 'function' ? v : () => v]));
  }
  return copie;
}

/** A description without functions: the certificate's own layout. */
export async function rendreDefinition(definition: Record<string, unknown>): Promise<string> {
  const m = await chargerMoteur();
  const style = (definition.defaultStyle ?? {}) as Record<string, unknown>;
  const d = textesDessinables(misesEnPageConstantes(definition) as Record<string, unknown>);
  return m.createPdf({ ...d, defaultStyle: { font: m.famille, ...style } }).getBase64();
}
