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

/**
 * The text of `JSON.stringify(valeur, null, 2)` in pieces: objects and arrays down to `profondeur`
 * levels are opened here, and each value below is written whole, so a long list of records comes
 * out one record per piece and the writer can pause between pieces.
 */
export function* morceauxJsonIndente(valeur: unknown, profondeur: number, niveau = 0): Generator<string, void, undefined> {
  const retrait = '  '.repeat(niveau);
  const interieur = `${retrait}  `;
  const dedans = (v: unknown) => (profondeur > 0 ? morceauxJsonIndente(v, profondeur - 1, niveau + 1) : [entier(v, interieur)]);
  if (Array.isArray(valeur) && profondeur > 0) {
    if (valeur.length === 0) return yield '[]';
    yield '[';
    for (let i = 0; i < valeur.length; i++) {
      yield `${i ? ',' : ''}\n${interieur}`;
      const v = valeur[i];
      yield* dedans(v === undefined || typeof v === 'function' ? null : v);
    }
    return yield `\n${retrait}]`;
  }
  if (estObjet(valeur) && profondeur > 0 && typeof (valeur as { toJSON?: unknown }).toJSON !== 'function') {
    const membres = Object.entries(valeur).filter(([, v]) => v !== undefined && typeof v !== 'function');
    if (membres.length === 0) return yield '{}';
    yield '{';
    for (let i = 0; i < membres.length; i++) {
      yield `${i ? ',' : ''}\n${interieur}${JSON.stringify(membres[i][0])}: `;
      yield* dedans(membres[i][1]);
    }
    return yield `\n${retrait}}`;
  }
  yield entier(valeur, retrait);
}

/** One value written whole at an indentation level. */
function entier(v: unknown, retrait: string): string {
  return (JSON.stringify(v, null, 2) ?? 'null').replace(/\n/g, `\n${retrait}`);
}
