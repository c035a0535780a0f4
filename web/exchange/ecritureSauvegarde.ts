// Writing a backup: the payload (profile and the five registers), its encryption (PBKDF2-HMAC-SHA-256
// → AES-256-GCM with WebCrypto) and the file layout with one integer per line. Free of the page's
// document, so that the writing worker runs it too.
import { APPLICATION } from '../application';
import { catalogue } from '../engine/catalogue';
import { lireTableParTranches } from '../store/base';
import { octetsAleatoires } from '../store/crypto';
import { deriverCle, ITERATIONS_DEFAUT, subtle, type Payload, type Suivi } from './enveloppe';
import { blobDeMorceaux } from './travailleur';

export const LONGUEUR_MIN_PHRASE = 6;
export const MESSAGE_PHRASE_COURTE = 'La phrase secrète doit contenir au moins 6 caractères.';
export const MESSAGE_RESTAURATION_ECHOUEE = 'Phrase secrète incorrecte ou fichier de sauvegarde invalide.';
export const MESSAGE_SAUVEGARDE_ECHOUEE = 'Échec de la sauvegarde.';

export interface EnveloppeSauvegarde {
  version: 1;
  algorithme: 'AES-256-GCM';
  kdf: 'PBKDF2-SHA-256';
  iterations: number;
  sel: Uint8Array;
  iv: Uint8Array;
  /** Ciphertext followed by the 16-byte tag; written out as an array of integers. */
  donnees: Uint8Array;
}

export const phraseValide = (phrase: string) => phrase.length >= LONGUEUR_MIN_PHRASE;

const cedeLaMain = () => new Promise<void>((ok) => setTimeout(ok, 0));

/** The plain text that gets encrypted: profile and the five registers in catalogue order, every record. */
export async function construirePayload(structure: Record<string, unknown>, maintenant = new Date()): Promise<Payload> {
  const payload: Payload = { application: APPLICATION.identifiantPaquet, exporte_le: maintenant.toISOString(), structure };
  for (const m of catalogue) payload[m.table] = await lireTableParTranches(m.table);
  return payload;
}

const RECORDS_PAR_TRANCHE = 500;

/**
 * The pieces of `JSON.stringify(payload)`, written list by list in slices with pauses between them: a
 * 10,000-record payload in one call holds the page for a few hundred milliseconds.
 */
async function* morceauxPayload(payload: Payload): AsyncGenerator<string, void, undefined> {
  let premier = true;
  for (const [cle, valeur] of Object.entries(payload)) {
    if (valeur === undefined || typeof valeur === 'function') continue;
    const tete = `${premier ? '{' : ','}${JSON.stringify(cle)}:`;
    premier = false;
    if (!Array.isArray(valeur)) {
      yield tete + JSON.stringify(valeur);
      continue;
    }
    yield `${tete}[`;
    let vide = true;
    for (let i = 0; i < valeur.length; i += RECORDS_PAR_TRANCHE) {
      const morceau = JSON.stringify(valeur.slice(i, i + RECORDS_PAR_TRANCHE)).slice(1, -1);
      if (morceau !== '') {
        yield vide ? morceau : `,${morceau}`;
        vide = false;
      }
      if (i + RECORDS_PAR_TRANCHE < valeur.length) await cedeLaMain();
    }
    yield ']';
  }
  yield premier ? '{}' : '}';
}

export async function payloadEnTexte(payload: Payload): Promise<string> {
  const parties: string[] = [];
  for await (const morceau of morceauxPayload(payload)) parties.push(morceau);
  return parties.join('');
}

/** The UTF-8 of `payloadEnTexte`, encoded piece by piece: one encode of the whole text is a long task. */
async function payloadEnOctets(payload: Payload): Promise<Uint8Array<ArrayBuffer>> {
  const encodeur = new TextEncoder();
  const parties: Uint8Array[] = [];
  let total = 0;
  for await (const morceau of morceauxPayload(payload)) {
    const o = encodeur.encode(morceau);
    parties.push(o);
    total += o.length;
  }
  const octets = new Uint8Array(total);
  let position = 0;
  for (const o of parties) {
    octets.set(o, position);
    position += o.length;
  }
  return octets;
}

export async function chiffrerSauvegarde(payload: Payload, phrase: string, iterations = ITERATIONS_DEFAUT, suivi?: Suivi): Promise<EnveloppeSauvegarde> {
  if (!phraseValide(phrase)) throw new Error(MESSAGE_PHRASE_COURTE);
  const sel = octetsAleatoires(16);
  const iv = octetsAleatoires(12);
  suivi?.('Dérivation de la clé (PBKDF2)…');
  const cle = await deriverCle(phrase, sel, iterations);
  suivi?.('Chiffrement des données…');
  const clair = await payloadEnOctets(payload);
  const donnees = new Uint8Array(await subtle().encrypt({ name: 'AES-GCM', iv, tagLength: 128 }, cle, clair));
  return { version: 1, algorithme: 'AES-256-GCM', kdf: 'PBKDF2-SHA-256', iterations, sel, iv, donnees };
}


// ---- The file: JSON with two-space indentation, one integer per line, written in slices. ----

const LIGNES = Array.from({ length: 256 }, (_, b) => `    ${b},\n`);
const TRANCHE_OCTETS = 1 << 17;


/**
 * Yields the envelope's JSON text piece by piece, byte-identical to `JSON.stringify(e, null, 2)` with
 * plain arrays, so that no single step holds the page for long on a large backup.
 */
export function* morceauxEnveloppe(e: EnveloppeSauvegarde): Generator<string, void, undefined> {
  yield `{\n  "version": ${e.version},\n  "algorithme": ${JSON.stringify(e.algorithme)},\n  "kdf": ${JSON.stringify(e.kdf)},\n  "iterations": ${e.iterations},\n`;
  const tableaux: [string, Uint8Array][] = [['sel', e.sel], ['iv', e.iv], ['donnees', e.donnees]];
  for (const [k, [nom, octets]] of tableaux.entries()) {
    const fin = k === tableaux.length - 1 ? '\n' : ',\n';
    if (octets.length === 0) {
      yield `  "${nom}": []${fin}`;
      continue;
    }
    yield `  "${nom}": [\n`;
    for (let debut = 0; debut < octets.length; debut += TRANCHE_OCTETS) {
      const bout = Math.min(octets.length, debut + TRANCHE_OCTETS);
      const parties: string[] = [];
      for (let i = debut; i < bout; i++) parties.push(LIGNES[octets[i]]);
      let texte = parties.join('');
      // The last integer of an array takes no comma.
      if (bout === octets.length) texte = `${texte.slice(0, -2)}\n`;
      yield texte;
    }
    yield `  ]${fin}`;
  }
  yield '}';
}

/** The whole file text at once (small envelopes, tests). */
export function texteEnveloppe(e: EnveloppeSauvegarde): string {
  return [...morceauxEnveloppe(e)].join('');
}

/**
 * Base64 of the file text, built slice by slice: the text is ASCII, so each slice whose length is a
 * multiple of 3 encodes on its own and the pieces concatenate into the Base64 of the whole.
 */
export async function enveloppeEnBase64(e: EnveloppeSauvegarde, suivi?: Suivi): Promise<string> {
  const total = e.donnees.length * 6 + 400;
  const sortie: string[] = [];
  let reste = '';
  let ecrit = 0;
  for (const morceau of morceauxEnveloppe(e)) {
    reste += morceau;
    const n = reste.length - (reste.length % 3);
    sortie.push(btoa(reste.slice(0, n)));
    reste = reste.slice(n);
    ecrit += morceau.length;
    if (morceau.length > 1000) {
      suivi?.('Préparation du fichier…', Math.min(1, ecrit / total));
      await cedeLaMain();
    }
  }
  sortie.push(btoa(reste));
  return sortie.join('');
}


/** The file as a Blob, its text moved out of the script's heap piece by piece. */
export async function blobSauvegarde(structure: Record<string, unknown>, phrase: string, maintenant: Date, suivi?: Suivi): Promise<Blob> {
  suivi?.('Lecture des registres…');
  const enveloppe = await chiffrerSauvegarde(await construirePayload(structure, maintenant), phrase, ITERATIONS_DEFAUT, suivi);
  const total = enveloppe.donnees.length * 6 + 400;
  let ecrit = 0;
  function* suivis() {
    for (const morceau of morceauxEnveloppe(enveloppe)) {
      ecrit += morceau.length;
      if (morceau.length > 1000) suivi?.('Préparation du fichier…', Math.min(1, ecrit / total));
      yield morceau;
    }
  }
  return blobDeMorceaux(suivis());
}
