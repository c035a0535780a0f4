import { afterEach, describe, expect, it } from 'vitest';
import { cleBrouillon, ecrireBrouillon, effacerBrouillon, lireBrouillon, texteBrouillonRepris } from './brouillons';
import { moduleParId } from './catalogue';
import { valeursNouvelleFiche } from './formulaire';

const m = (id: string) => moduleParId(id)!;

describe('drafts', () => {
  afterEach(() => localStorage.clear());

  it('takes non-empty draft values over the defaults, per module and mode, and keeps when it was written', () => {
    const le = new Date(2026, 11, 12, 23, 41, 7);
    ecrireBrouillon(m('module1'), false, { designation: 'Bœuf braisé', categorie: '', quantite_stock: 4 }, le);
    expect(lireBrouillon(m('module1'), true)).toBeNull();
    const b = lireBrouillon(m('module1'), false)!;
    expect(b.le).toEqual(le);
    expect(texteBrouillonRepris(b.le)).toBe('Brouillon repris du 12/12 à 23:41');
    const v = valeursNouvelleFiche(m('module1'), b.valeurs);
    expect(v).toMatchObject({ designation: 'Bœuf braisé', quantite_stock: 4, categorie: 'Grillades & Braisés' });
    expect(localStorage.getItem('velmor-draft-module1-op')).not.toBeNull();
    effacerBrouillon(m('module1'), false);
    expect(lireBrouillon(m('module1'), false)).toBeNull();
  });

  it('pads the day, month, hour and minute', () => {
    expect(texteBrouillonRepris(new Date(2026, 0, 3, 7, 5))).toBe('Brouillon repris du 03/01 à 07:05');
  });

  it.each([
    ['an older draft of values alone', { designation: 'Eau' }, { valeurs: { designation: 'Eau' }, le: null }],
    ['a draft whose date is unreadable', { le: 'hier', valeurs: { designation: 'Eau' } }, { valeurs: { designation: 'Eau' }, le: null }],
    ['an array', [1, 2], null],
  ])('reads %s', (_cas, stocke, attendu) => {
    localStorage.setItem(cleBrouillon(m('module1'), false), JSON.stringify(stocke));
    expect(lireBrouillon(m('module1'), false)).toEqual(attendu);
  });

  it('says "Brouillon repris." for a draft without a date', () => {
    expect(texteBrouillonRepris(null)).toBe('Brouillon repris.');
  });

  it('ignores an unreadable draft', () => {
    localStorage.setItem('velmor-draft-module2-form', '{pas du json');
    expect(lireBrouillon(m('module2'), true)).toBeNull();
  });
});
