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
 * `codeLibre` gives, in near-constant time per code. Each taken number points to a number to try
 * after it, and a search points every number it passed past the run it found, so a file of codes
 * already held does not scan the taken run again for each row.
 */
export class CodesLibres {
  private readonly pris = new Set<string>();
  /** Per prefix and digit count: a taken number → a number to try next. */
  private readonly suivants = new Map<string, Map<number, number>>();

  private pointeurs(debut: string, chiffres: number): Map<number, number> {
    const cle = `${debut}|${chiffres}`;
    let p = this.suivants.get(cle);
    if (!p) this.suivants.set(cle, (p = new Map()));
    return p;
  }

  /** A code held by a record (read from the store, or written meanwhile). */
  noter(code: string): void {
    this.pris.add(code);
    const m = FORME.exec(code);
    if (!m) return;
    const p = this.pointeurs(m[1], m[2].length);
    const n = Number(m[2]);
    if (!p.has(n)) p.set(n, n + 1);
  }

  /** The code itself when free, else the next free number of its prefix and year; marked taken. */
  prendre(code: string): string {
    const m = FORME.exec(code);
    if (!m) return code;
    if (!this.pris.has(code)) {
      this.noter(code);
      return code;
    }
    const [, debut, chiffres] = m;
    const p = this.pointeurs(debut, chiffres.length);
    const texte = (n: number) => `${debut}${String(n).padStart(chiffres.length, '0')}`;
    const vus: number[] = [];
    let n = Number(chiffres) + 1;
    for (;;) {
      const suivant = p.get(n);
      // A number without a pointer may still be taken under a longer form (past 9999, say).
      if (suivant === undefined && !this.pris.has(texte(n))) break;
      vus.push(n);
      n = suivant ?? n + 1;
    }
    const libre = texte(n);
    this.pris.add(libre);
    for (const v of vus) p.set(v, n + 1);
    p.set(n, n + 1);
    return libre;
  }
}
