// Reading untyped JSON from the server, the host, storage and imported files: what is not of the
// expected kind counts as absent.

/** A plain object: not null, not an array. */
export function estObjet(v: unknown): v is Record<string, unknown> {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

export function objet(v: unknown): Record<string, unknown> | null {
  return estObjet(v) ? v : null;
}

/** A string member as it is; anything else reads as ''. */
export const chaine = (v: unknown): string => (typeof v === 'string' ? v : '');
