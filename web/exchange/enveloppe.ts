// The backup envelope read back from its JSON text, and its decryption. Shared by the reading worker
// and the in-page fallback, so both accept exactly the same files.

export const ITERATIONS_DEFAUT = 600000;
/** Above this a crafted file would keep the device busy for minutes before failing. */
export const ITERATIONS_MAX = 10_000_000;
export const MESSAGE_SANS_WEBCRYPTO = 'Chiffrement indisponible : ouvrez l’application sur cet appareil (page non sécurisée).';

export type Payload = Record<string, unknown>;

/** Progress of a long step: a French label and, when known, the fraction done (0 to 1). */
export type Suivi = (etape: string, fraction?: number) => void;

export interface EnveloppeLue {
  iterations: number;
  sel: Uint8Array<ArrayBuffer>;
  iv: Uint8Array<ArrayBuffer>;
  donnees: Uint8Array<ArrayBuffer>;
}

function octets(v: unknown): Uint8Array<ArrayBuffer> {
  if (!Array.isArray(v) && !(v instanceof Uint8Array)) throw new Error('tableau d’octets attendu');
  const o = new Uint8Array(v.length);
  for (let i = 0; i < v.length; i++) {
    const n = v[i];
    if (!Number.isInteger(n) || n < 0 || n > 255) throw new Error('octet invalide');
    o[i] = n;
  }
  return o;
}

/** Missing or zero means the default count; anything else must be a sane positive integer. */
export function iterationsEnveloppe(v: unknown): number {
  if (v === undefined || v === null || v === 0) return ITERATIONS_DEFAUT;
  if (typeof v !== 'number' || !Number.isInteger(v) || v < 1 || v > ITERATIONS_MAX) throw new Error('itérations invalides');
  return v;
}

/** Checks the members decryption needs; `version`, `algorithme` and `kdf` are not examined. */
export function lireEnveloppe(objet: unknown): EnveloppeLue {
  if (typeof objet !== 'object' || objet === null || Array.isArray(objet)) throw new Error('enveloppe invalide');
  const e = objet as Record<string, unknown>;
  return { iterations: iterationsEnveloppe(e.iterations), sel: octets(e.sel), iv: octets(e.iv), donnees: octets(e.donnees) };
}

export function subtle(): SubtleCrypto {
  const s = globalThis.crypto?.subtle;
  if (!s) throw new Error(MESSAGE_SANS_WEBCRYPTO);
  return s;
}

export async function deriverCle(phrase: string, sel: Uint8Array<ArrayBuffer>, iterations: number): Promise<CryptoKey> {
  const s = subtle();
  const base = await s.importKey('raw', new TextEncoder().encode(phrase), 'PBKDF2', false, ['deriveKey']);
  return s.deriveKey({ name: 'PBKDF2', hash: 'SHA-256', salt: sel, iterations }, base, { name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
}

/** Decrypts and parses the payload; throws on a wrong passphrase, damaged bytes or a payload that is not an object. */
export async function dechiffrerEnveloppe(e: EnveloppeLue, phrase: string, suivi?: Suivi): Promise<Payload> {
  suivi?.('Dérivation de la clé (PBKDF2)…');
  const cle = await deriverCle(phrase, e.sel, e.iterations);
  suivi?.('Déchiffrement…');
  const clair = await subtle().decrypt({ name: 'AES-GCM', iv: e.iv, tagLength: 128 }, cle, e.donnees);
  const payload: unknown = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(clair));
  if (typeof payload !== 'object' || payload === null || Array.isArray(payload)) throw new Error('contenu invalide');
  return payload as Payload;
}
