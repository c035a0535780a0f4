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

/**
 * Free codes for many new records in a row (an import), from the codes known to be taken: what
 * `codeLibre` gives, in near-constant time per code. Every number found taken points past the run
 * it belongs to, so a file of codes already held does not scan the taken run again for each row.
 */
export class CodesLibres {
  private readonly pris = new Set<string>();
  /** `debut|digits|n` → a number past a run of taken codes that starts at n. */
  private readonly sauts = new Map<string, number>();

  /** A code held by a record (read from the store, or written meanwhile). */
  noter(code: string): void {
    this.pris.add(code);
  }

  /** The code itself when free, else the next free number of its prefix and year; marked taken. */
  prendre(code: string): string {
    const m = FORME.exec(code);
    if (!m) return code;
    if (!this.pris.has(code)) {
      this.pris.add(code);
      return code;
    }
    const [, debut, chiffres] = m;
    const cle = (n: number) => `${debut}|${chiffres.length}|${n}`;
    const texte = (n: number) => `${debut}${String(n).padStart(chiffres.length, '0')}`;
    const vus: number[] = [];
    let n = Number(chiffres) + 1;
    for (;;) {
      const saut = this.sauts.get(cle(n));
      if (saut === undefined && !this.pris.has(texte(n))) break;
      vus.push(n);
      n = saut ?? n + 1;
    }
    this.pris.add(texte(n));
    for (const v of [...vus, n]) this.sauts.set(cle(v), n + 1);
    return texte(n);
  }
}
