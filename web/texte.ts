// Small text conversions shared by the engine, the shell and the documents.

/** A stored value as text: missing (`undefined` or `null`) gives "", anything else `String(v)`. */
export function texteOuVide(v: unknown): string {
  return v === undefined || v === null ? '' : String(v);
}

/** Whether `texte` contains any of `mots` (plain, case-sensitive substrings). */
export function contientUnMot(texte: string, mots: readonly string[]): boolean {
  return mots.some((m) => texte.includes(m));
}

/** The French text carried by a rejected host or plugin call, or by any thrown value. */
export function texteErreur(e: unknown): string {
  if (typeof e === 'string') return e;
  if (e instanceof Error) return e.message;
  if (e && typeof e === 'object' && typeof (e as { message?: unknown }).message === 'string')
    return (e as { message: string }).message;
  return String(e);
}
