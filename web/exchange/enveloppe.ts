// The backup envelope read back from its JSON text. Shared by the reading worker and the in-page
// fallback, so both accept exactly the same files.

export const ITERATIONS_DEFAUT = 600000;
/** Above this a crafted file would keep the device busy for minutes before failing. */
export const ITERATIONS_MAX = 10_000_000;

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
