import { describe, expect, it } from 'vitest';
import { codeLibre, debutCode } from './codes';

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
});
