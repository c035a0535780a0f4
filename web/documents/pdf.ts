// Document operations: render a description to PDF (in a worker), export, preview, print, blank form.
import type { DefinitionModule } from '../engine/modele';
import type { Structure } from '../profile/structure';
import {
  descriptionVierge,
  nomFichierVierge,
  type DescriptionDocument,
  type DescriptionRapport,
  type ResultatDocument,
} from './description';
import { enregistrerFichier } from '../platform/fichiers';
import { pageImprimable } from './html';
import { imprimer } from './impression';
import type { DemandePdf, ReponsePdf } from './moteurPdf';
import { lireOrientation, type Orientation } from './orientation';

type Attente = { ok: (b64: string) => void; ko: (e: Error) => void };

let travailleur: Worker | null = null;
let suivant = 1;
const attentes = new Map<number, Attente>();

const SANS_TRAVAILLEUR = 'Génération PDF impossible : ce navigateur ne prend pas en charge les tâches de fond (Web Workers).';

/**
 * Without workers (unit tests under jsdom) render on this thread. The branch is dropped from
 * production builds, so pdfmake ships once, inside the worker's chunks.
 */
async function surFilPrincipal(d: Omit<DemandePdf, 'id'>): Promise<string> {
  if (import.meta.env.MODE !== 'test') throw new Error(SANS_TRAVAILLEUR);
  const moteur = await import('./moteurPdf');
  if (d.description) return moteur.rendreDescription(d.description);
  return d.rapport ? moteur.rendreRapport(d.rapport) : moteur.rendreDefinition(d.definition ?? {});
}

function obtenirTravailleur(): Worker | null {
  if (travailleur) return travailleur;
  if (typeof Worker === 'undefined') return null;
  const w = new Worker(new URL('./pdf.worker.ts', import.meta.url), { type: 'module' });
  w.onmessage = (e: MessageEvent<ReponsePdf>) => {
    const a = attentes.get(e.data.id);
    if (!a) return;
    attentes.delete(e.data.id);
    if (e.data.ok) a.ok(e.data.base64);
    else a.ko(new Error(e.data.message));
  };
  w.onerror = (e) => {
    // The worker script itself failed to load: report it, and try a fresh worker next time.
    e.preventDefault();
    w.terminate();
    if (travailleur === w) travailleur = null;
    const enCours = [...attentes.values()];
    attentes.clear();
    for (const a of enCours) a.ko(new Error(e.message || 'chargement du module PDF impossible'));
  };
  travailleur = w;
  return w;
}

function rendre(d: Omit<DemandePdf, 'id'>): Promise<string> {
  const w = obtenirTravailleur();
  if (!w) return surFilPrincipal(d);
  const id = suivant++;
  return new Promise((ok, ko) => {
    attentes.set(id, { ok, ko });
    w.postMessage({ ...d, id } satisfies DemandePdf);
  });
}

/** The rendered PDF of a description, as standard Base64. Loads pdfmake on first use. */
export function pdfEnBase64(description: DescriptionDocument): Promise<string> {
  return rendre({ description });
}

/** A function-free pdfmake description (its own layout, such as a certificate). */
export function definitionEnBase64(definition: Record<string, unknown>): Promise<string> {
  return rendre({ definition });
}

/** A report of several tables under the letterhead, as standard Base64. */
export function rapportEnBase64(rapport: DescriptionRapport): Promise<string> {
  return rendre({ rapport });
}

export const nomFichierPdf = (nomFichier: string) => (nomFichier.toLowerCase().endsWith('.pdf') ? nomFichier : `${nomFichier}.pdf`);

export async function exporterPdf(description: DescriptionDocument, nomFichier: string, ouvrirApres = false): Promise<ResultatDocument> {
  const base64 = await pdfEnBase64(description);
  return enregistrerFichier(nomFichierPdf(nomFichier), 'application/pdf', base64, ouvrirApres);
}

export async function genererPdfApercu(description: DescriptionDocument): Promise<{ ok: true; base64: string }> {
  return { ok: true, base64: await pdfEnBase64(description) };
}

/** The PDF first (a rendering error stops the print), then the printable page, both in one orientation. */
export async function imprimerDocument(description: DescriptionDocument): Promise<ResultatDocument> {
  const orientation = description.orientation ?? 'portrait';
  const d = { ...description, orientation };
  const base64 = await pdfEnBase64(d);
  return imprimer(base64, (feuilles) => pageImprimable(d, feuilles), d.titre, orientation);
}

export async function genererFicheVierge(
  module: DefinitionModule,
  structure: Structure,
  orientation?: Orientation,
): Promise<ResultatDocument & { orientation: Orientation }> {
  const o = orientation ?? lireOrientation('vierge');
  const r = await exporterPdf(descriptionVierge(module, structure, o), nomFichierVierge(module, o), false);
  return { ...r, orientation: o };
}
