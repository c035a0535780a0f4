import { describe, expect, it } from 'vitest';
import { catalogue, moduleParId } from './catalogue';
import { valeursNouvelleFiche } from './formulaire';
import { partagerSaisieRapide } from './saisieRapide';

const m2 = moduleParId('module2')!;
const cles = (p: ReturnType<typeof partagerSaisieRapide>) => p && [p.essentiels.map((c) => c.cle), p.details.map((c) => c.cle)];

describe('quick entry on a phone', () => {
  it('asks a bill what matters first, plus every required field nothing fills', () => {
    expect(cles(partagerSaisieRapide(m2, 'Paul Mba'))).toEqual([
      ['numero_table', 'client_nom', 'code_produit', 'quantite', 'montant_total', 'montant_verse', 'mode_reglement'],
      ['numero_ticket', 'date_vente', 'serveuse', 'prix_unitaire', 'reste_a_payer', 'statut', 'observations'],
    ]);
    // Nobody signed in to name: who served must be typed, so it stays in view.
    expect(cles(partagerSaisieRapide(m2))![0]).toContain('serveuse');
  });

  it('fills who served with the signed-in person, unless a draft already named someone', () => {
    expect(valeursNouvelleFiche(m2, null, 'Paul Mba').serveuse).toBe('Paul Mba');
    expect(valeursNouvelleFiche(m2, { serveuse: 'Grâce' }, 'Paul Mba').serveuse).toBe('Grâce');
    expect(valeursNouvelleFiche(m2, null).serveuse).toBe('');
  });

  it('leaves registers that name no essential field whole', () => {
    for (const mod of catalogue.filter((x) => !x.essentiels)) expect(partagerSaisieRapide(mod, 'Paul Mba')).toBeNull();
  });
});
