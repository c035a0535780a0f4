// Automatic codes (PREFIX-YYYY-NNNN) kept unique within their register.

const FORME = /^(.*-[0-9]{4}-)([0-9]+)$/;

/**
 * The code itself when no other record holds it, else the next free number of the same prefix and
 * year (after 9999 the number grows a digit rather than wrapping onto a code already given).
 */
export function codeLibre(code: string, pris: ReadonlySet<string>): string {
  if (!pris.has(code)) return code;
  const m = FORME.exec(code);
  if (!m) return code;
  const [, debut, chiffres] = m;
  for (let n = Number(chiffres) + 1; ; n++) {
    const candidat = `${debut}${String(n).padStart(chiffres.length, '0')}`;
    if (!pris.has(candidat)) return candidat;
  }
}

/** The part shared by every code of one prefix and year, to read only those; null for a free-form code. */
export function debutCode(code: string): string | null {
  return FORME.exec(code)?.[1] ?? null;
}
