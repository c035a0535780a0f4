// Every file the application produces leaves through `enregistrerFichier`, to wherever the host
// keeps files (a download in a plain browser).

import { APPLICATION } from '../application';
import { hoteCourant } from './hoteCourant';
import type { ResultatFichier } from './hoteInterface';

export type { ResultatFichier };

/** Folder name the hosts save under: the display name without accents or unsafe characters. */
export function nomDossierApp(nom: string = APPLICATION.nom): string {
  const t = nom
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .replace(/[^A-Za-z0-9 _-]/g, '')
    .trim();
  return t || 'VELMOR';
}

const TRANCHE = 32768;

export function octetsEnBase64(octets: Uint8Array): string {
  let binaire = '';
  // Chunked so that String.fromCharCode never receives more arguments than the engine accepts.
  for (let i = 0; i < octets.length; i += TRANCHE)
    binaire += String.fromCharCode(...octets.subarray(i, i + TRANCHE));
  return btoa(binaire);
}

/**
 * The UTF-8 Base64 of text pieces, encoded as they come, with a pause after every quarter megabyte
 * of text: a file of tens of megabytes is made without one long task.
 */
export async function morceauxEnBase64(morceaux: Iterable<string>, pause: () => Promise<void>): Promise<string> {
  const encodeur = new TextEncoder();
  const sortie: string[] = [];
  let reste = new Uint8Array(0);
  let texte = '';
  let depuisPause = 0;
  const vider = () => {
    const o = encodeur.encode(texte);
    texte = '';
    const tout = new Uint8Array(reste.length + o.length);
    tout.set(reste);
    tout.set(o, reste.length);
    const n = tout.length - (tout.length % 3);
    sortie.push(octetsEnBase64(tout.subarray(0, n)));
    reste = tout.slice(n);
  };
  for (const m of morceaux) {
    texte += m;
    depuisPause += m.length;
    if (texte.length >= 1 << 16) vider();
    if (depuisPause >= 1 << 18) {
      depuisPause = 0;
      await pause();
    }
  }
  vider();
  sortie.push(octetsEnBase64(reste));
  return sortie.join('');
}

/** The text's UTF-8 bytes in standard Base64. */
export function texteEnBase64(texte: string): string {
  return octetsEnBase64(new TextEncoder().encode(texte));
}

export function base64EnOctets(b64: string): Uint8Array {
  const binaire = atob(b64);
  const octets = new Uint8Array(binaire.length);
  for (let i = 0; i < binaire.length; i++) octets[i] = binaire.charCodeAt(i);
  return octets;
}

// A multiple of 4, so every slice of standard Base64 decodes on its own.
const TRANCHE_BASE64 = 1 << 20;

/** Decodes in slices with a pause between them: a large backup never freezes the page. */
export async function base64EnMorceaux(b64: string): Promise<Uint8Array[]> {
  const morceaux: Uint8Array[] = [];
  for (let i = 0; i < b64.length; i += TRANCHE_BASE64) {
    if (i > 0) await new Promise((ok) => setTimeout(ok, 0));
    morceaux.push(base64EnOctets(b64.slice(i, i + TRANCHE_BASE64)));
  }
  return morceaux;
}

/** The Base64 of a Blob, encoded by the browser away from the script's heap. */
function blobEnBase64(b: Blob): Promise<string> {
  return new Promise((ok, echec) => {
    const lecteur = new FileReader();
    lecteur.onload = () => {
      const url = String(lecteur.result);
      ok(url.slice(url.indexOf(',') + 1));
    };
    lecteur.onerror = () => echec(lecteur.error);
    lecteur.readAsDataURL(b);
  });
}

/** `contenu` is the file's Base64, or the file itself as a Blob (built in a worker, say). */
export function enregistrerFichier(
  nomFichier: string,
  typeMime: string,
  contenu: string | Blob,
  ouvrirApres = false,
): Promise<ResultatFichier> {
  return hoteCourant().enregistrerFichier({
    nom: nomFichier,
    typeMime,
    dossier: nomDossierApp(),
    ouvrirApres,
    base64: async () => (typeof contenu === 'string' ? contenu : blobEnBase64(contenu)),
    blob: async () => new Blob(typeof contenu === 'string' ? ((await base64EnMorceaux(contenu)) as BlobPart[]) : [contenu], { type: typeMime }),
  });
}
