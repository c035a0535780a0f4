import { describe, expect, it } from 'vitest';
import type { Valeurs } from '../engine/modele';
import { champsDisputes, fusionnerChamps, valeursChoisies } from './fusionChamps';

const T = 'tables_additions';
// Table 3's bill as both devices received it: 2 beers at 1 000, nothing paid.
const base: Valeurs = { id: 'b', op_uuid: 'v1', version_enregistrement: 1, numero_table: 'Table 3 — Cabaret', quantite: 2, prix_unitaire: 1000, montant_total: 2000, montant_verse: 0, reste_a_payer: 2000, statut: 'En service' };

describe('merging two versions field by field against the one they share', () => {
  it.each<[string, Valeurs, Valeurs, Valeurs, string[]]>([
    ['one side changed a field: it is taken', { quantite: 4 }, {}, { quantite: 4 }, []],
    ['each side changed its own field: both are kept', { quantite: 4 }, { montant_verse: 5000, statut: 'Payé' }, { quantite: 4, montant_verse: 5000, statut: 'Payé' }, []],
    ['both made the same change: no question', { statut: 'Payé' }, { statut: 'Payé' }, { statut: 'Payé' }, []],
    ['both changed one field differently: only that one is asked', { quantite: 4, statut: 'Ardoise' }, { statut: 'Payé' }, { quantite: 4, statut: 'Payé' }, ['statut']],
    ['a field one side emptied is emptied', { numero_table: '' }, {}, { numero_table: '' }, []],
    ['a field added on one side is added', { notes: '1 poisson' }, {}, { notes: '1 poisson' }, []],
  ])('%s', (_, local, distant, attendu, disputes) => {
    const f = fusionnerChamps(T, base, { ...base, ...local, op_uuid: 'l' }, { ...base, ...distant, op_uuid: 'd' });
    expect(f.disputes).toEqual(disputes);
    for (const [k, v] of Object.entries(attendu)) expect(f.fusion[k]).toEqual(v);
    // Bookkeeping stays the other side's: the caller writes the merge as a new version.
    expect(f.fusion.op_uuid).toBe('d');
  });

  it('computes totals again from the merged values instead of taking either side’s', () => {
    // The owner adds 2 beers (total 4 000); the waiter takes 5 000 cash on the old total.
    const local = { ...base, quantite: 4, montant_total: 4000, reste_a_payer: 4000 };
    const distant = { ...base, montant_verse: 5000, reste_a_payer: 0, statut: 'Payé' };
    const f = fusionnerChamps(T, base, local, distant);
    expect(f.disputes).toEqual([]);
    expect(f.fusion).toMatchObject({ quantite: 4, montant_total: 4000, montant_verse: 5000, reste_a_payer: 0, statut: 'Payé' });
  });

  it("takes a bill's lines as one value: a round on one side and a payment on the other both stay", () => {
    const castel = { code_produit: 'CAS', quantite: 2, prix_unitaire: 1000, designation: 'Castel' };
    const avec = { ...base, lignes: [castel] };
    const round = { ...avec, lignes: [castel, { ...castel, quantite: 1 }] };
    const paye = { ...avec, montant_verse: 2000, reste_a_payer: 0, statut: 'Payé' };
    const f = fusionnerChamps(T, avec, round, paye);
    expect(f.disputes).toEqual([]);
    expect(f.fusion).toMatchObject({ lignes: round.lignes, quantite: 3, montant_total: 3000, montant_verse: 2000, reste_a_payer: 1000 });
    // The same lines with their members in another order are no change; two different rounds are asked.
    const reordonnee = { ...avec, lignes: [{ designation: 'Castel', prix_unitaire: 1000, quantite: 2, code_produit: 'CAS' }] };
    expect(fusionnerChamps(T, avec, reordonnee, paye).disputes).toEqual([]);
    const autre = { ...avec, lignes: [castel, { ...castel, code_produit: 'GUI', designation: 'Guinness' }] };
    expect(fusionnerChamps(T, avec, round, autre).disputes).toEqual(['lignes']);
  });

  it('a choice keeps the merge and settles only the disputed fields; without a common version it keeps one side whole', () => {
    const v = { table: T, base, local: { ...base, quantite: 4, statut: 'Ardoise' }, distant: { ...base, montant_verse: 1000, statut: 'Payé' } };
    expect(champsDisputes(v)).toEqual(['statut']);
    expect(valeursChoisies(v, 'local')).toMatchObject({ quantite: 4, montant_verse: 1000, statut: 'Ardoise', montant_total: 4000 });
    expect(valeursChoisies(v, 'distant')).toMatchObject({ quantite: 4, montant_verse: 1000, statut: 'Payé' });
    const sansBase = { ...v, base: undefined };
    expect(champsDisputes(sansBase)).toBeNull();
    expect(valeursChoisies(sansBase, 'local')).toBe(sansBase.local);
  });
});
