// Reading untyped JSON from the server, the host and storage: what is not of the expected kind
// counts as absent.

export function objet(v: unknown): Record<string, unknown> | null {
  return v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : null;
}

/** A string member as it is; anything else reads as ''. */
export const chaine = (v: unknown): string => (typeof v === 'string' ? v : '');
