import { describe, expect, it } from 'vitest';
import { moduleParId } from '../engine/catalogue';
import { chiffresAccueil } from './soiree';
import { debutSoiree, finSoiree, minutesFinSoiree, soireeDeFiche, soireeDuMoment } from '../engine/soirees';

const ADDITIONS = moduleParId('module2')!;
// Local instants, so that the cases hold wherever the tests run.
const le = (jour: number, h: number, min: number) => new Date(2026, 11, jour, h, min);
const SIX = minutesFinSoiree('06:00');

describe('the evening of a record', () => {
  it.each([
    ['23:50, date as filled', le(13, 23, 50), '13/12/2026', SIX, '13/12/2026'],
    ['00:20, date as filled (the calendar day)', le(14, 0, 20), '14/12/2026', SIX, '13/12/2026'],
    ['00:20, form opened before midnight', le(14, 0, 20), '13/12/2026', SIX, '13/12/2026'],
    ['05:59', le(14, 5, 59), '14/12/2026', SIX, '13/12/2026'],
    ['06:00 starts the next evening', le(14, 6, 0), '14/12/2026', SIX, '14/12/2026'],
    ['a date changed by hand to an earlier day', le(14, 0, 20), '10/12/2026', SIX, '10/12/2026'],
    ['a date changed by hand to a later day', le(13, 21, 0), '15/12/2026', SIX, '15/12/2026'],
    ['the cut-off moved to 04:00: 05:00 is the new day', le(14, 5, 0), '14/12/2026', minutesFinSoiree('04:00'), '14/12/2026'],
    ['the cut-off at midnight: calendar days', le(14, 0, 20), '14/12/2026', minutesFinSoiree('00:00'), '14/12/2026'],
    ['the date left empty', le(14, 1, 0), '', SIX, '13/12/2026'],
  ])('%s', (_nom, cree, date, coupure, attendu) => {
    expect(soireeDeFiche(ADDITIONS, { date_vente: date, cree_le: cree.toISOString() }, coupure)).toBe(attendu);
  });

  it('keeps the date of a record without a creation instant (imported, older)', () => {
    expect(soireeDeFiche(ADDITIONS, { date_vente: '14/12/2026' }, SIX)).toBe('14/12/2026');
    expect(soireeDeFiche(ADDITIONS, { date_vente: '14/12/2026', cree_le: 'hier' }, SIX)).toBe('14/12/2026');
  });

  it.each([
    ['06:00', '06:00'],
    ['4:30', '04:30'],
    ['', '06:00'],
    ['24:00', '06:00'],
    ['7h', '06:00'],
    [undefined, '06:00'],
  ])('reads the cut-off %j as %s', (v, attendu) => expect(finSoiree(v)).toBe(attendu));

  it('starts an evening at its cut-off and knows the running one', () => {
    expect(debutSoiree('13/12/2026', SIX).getTime()).toBe(le(13, 6, 0).getTime());
    expect(soireeDuMoment(le(1, 2, 0), SIX)).toBe('30/11/2026');
  });
});

describe('the home figures past midnight', () => {
  it('count a bill at 23:50 and one at 00:20 in the same evening', () => {
    const bill = (cree: Date, montant: number) => ({
      date_vente: soireeDuMoment(cree, 0),
      cree_le: cree.toISOString(),
      quantite: 1,
      prix_unitaire: montant,
      montant_verse: montant,
      mode_reglement: 'Espèces',
      statut: 'Payé',
    });
    const r = { [ADDITIONS.table]: [bill(le(13, 23, 50), 3000), bill(le(14, 0, 20), 2000)] };
    const c = chiffresAccueil(r, le(14, 1, 30), SIX);
    expect([c.encaissements.jour, c.encaissements.total, c.quatorzeJours[13].montant]).toEqual(['13/12/2026', 5000, 5000]);
    expect(chiffresAccueil(r, le(14, 6, 0), SIX).encaissements).toMatchObject({ jour: '14/12/2026', total: 0 });
  });
});
