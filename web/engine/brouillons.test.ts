import { afterEach, describe, expect, it } from 'vitest';
import { ecrireBrouillon, effacerBrouillon, lireBrouillon } from './brouillons';
import { moduleParId } from './catalogue';
import { valeursNouvelleFiche } from './formulaire';

const m = (id: string) => moduleParId(id)!;

describe('drafts', () => {
  afterEach(() => localStorage.clear());

  it('takes non-empty draft values over the defaults, per module and mode', () => {
    ecrireBrouillon(m('module1'), false, { designation: 'Bœuf braisé', categorie: '', quantite_stock: 4 });
    expect(lireBrouillon(m('module1'), true)).toBeNull();
    const v = valeursNouvelleFiche(m('module1'), lireBrouillon(m('module1'), false));
    expect(v).toMatchObject({ designation: 'Bœuf braisé', quantite_stock: 4, categorie: 'Grillades & Braisés' });
    expect(localStorage.getItem('velmor-draft-module1-op')).not.toBeNull();
    effacerBrouillon(m('module1'), false);
    expect(lireBrouillon(m('module1'), false)).toBeNull();
  });

  it('ignores an unreadable draft', () => {
    localStorage.setItem('velmor-draft-module2-form', '{pas du json');
    expect(lireBrouillon(m('module2'), true)).toBeNull();
  });
});
