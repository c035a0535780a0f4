import { describe, expect, it } from 'vitest';
import { appliquerChangements, copierTables } from './fileHorsLigne';

describe('changes laid over a phone copy', () => {
  const copie = copierTables({
    tables_additions: [
      { id: 'b1', montant_total: 1000 },
      { id: 'b2', montant_total: 2000 },
    ],
    carte_boissons: [{ id: 'a1', designation: 'Castel' }],
  });

  it('replaces changed records in place, adds new ones, drops deleted ids and leaves other tables as they were', () => {
    const apres = appliquerChangements(
      copie,
      { tables_additions: [{ id: 'b2', montant_total: 2800 }, { id: 'b3', montant_total: 500 }], inconnue: [{ id: 'x' }] },
      [{ table: 'tables_additions', id: 'b1' }, { table: 'tables_additions' }, 'n’importe quoi'],
    );
    expect(apres.tables_additions).toEqual([
      { id: 'b2', montant_total: 2800 },
      { id: 'b3', montant_total: 500 },
    ]);
    expect(apres.carte_boissons).toBe(copie.carte_boissons);
    expect(apres).not.toHaveProperty('inconnue');
    // The copy itself is untouched: a failed read leaves it whole.
    expect(copie.tables_additions.map((f) => f.id)).toEqual(['b1', 'b2']);
  });

  it('reads malformed members as nothing changed', () => {
    expect(appliquerChangements(copie, null, undefined)).toEqual(copie);
    expect(appliquerChangements(copie, { tables_additions: 'x' }, {})).toEqual(copie);
  });
});
