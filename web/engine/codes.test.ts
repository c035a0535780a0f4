import { describe, expect, it } from 'vitest';
import fc from 'fast-check';
import { codeLibre, CodesLibres, debutCode } from './codes';

describe('automatic codes', () => {
  it.each([
    ['TAB-2026-0417', [], 'TAB-2026-0417'],
    ['TAB-2026-0417', ['TAB-2026-0417'], 'TAB-2026-0418'],
    ['TAB-2026-0417', ['TAB-2026-0417', 'TAB-2026-0418', 'TAB-2025-0419'], 'TAB-2026-0419'],
    ['TAB-2026-9999', ['TAB-2026-9999'], 'TAB-2026-10000'],
    ['Ticket libre', ['Ticket libre'], 'Ticket libre'],
  ])('%s among %j → %s', (code, pris, attendu) => {
    expect(codeLibre(code, new Set(pris))).toBe(attendu);
  });

  it('reads the prefix and year of a code', () => {
    expect(debutCode('CLI-2026-0485')).toBe('CLI-2026-');
    expect(debutCode('abc')).toBeNull();
  });

  it('gives, code after code, what a scan of the taken codes gives', () => {
    // Small numbers and two widths so that runs, wraps past 99 and clashes between widths occur.
    const code = fc.tuple(fc.constantFrom('TAB-2026-', 'TAB-2025-'), fc.integer({ min: 0, max: 120 }), fc.constantFrom(2, 3)).map(([d, n, w]) => `${d}${String(n).padStart(w, '0')}`);
    const etape = fc.oneof(code.map((c) => ({ prendre: c })), code.map((c) => ({ noter: c })), fc.constant({ prendre: 'Ticket libre' }));
    fc.assert(
      fc.property(fc.array(etape, { maxLength: 200 }), (etapes) => {
        const libres = new CodesLibres();
        const pris = new Set<string>();
        for (const e of etapes) {
          if ('noter' in e) {
            libres.noter(e.noter);
            pris.add(e.noter);
            continue;
          }
          const attendu = codeLibre(e.prendre, pris);
          expect(libres.prendre(e.prendre)).toBe(attendu);
          pris.add(attendu);
        }
      }),
    );
  });

  it('takes a file of codes already held in one pass, each row past the run', () => {
    const libres = new CodesLibres();
    const n = 2000;
    const code = (i: number) => `TAB-2026-${String(i).padStart(6, '0')}`;
    for (let i = 1; i <= n; i++) libres.noter(code(i));
    const donnes = Array.from({ length: n }, (_, i) => libres.prendre(code(i + 1)));
    expect(donnes[0]).toBe(code(n + 1));
    expect(donnes[n - 1]).toBe(code(2 * n));
    expect(new Set(donnes).size).toBe(n);
  });
});
