import { describe, expect, it } from 'vitest';
import { catalogue, moduleParId, referenceAffichage } from './catalogue';
import type { Valeurs } from './modele';
import { colonnesTelephone } from './liste';
import { codeCourt, dispositionTelephone, lignesIdentite, titreFiche } from './reperes';

const m = (id: string) => moduleParId(id)!;
const exemple = (id: string, i: number): Valeurs => ({ ...m(id).exemples[i], id: `ex-${id}-${i + 1}` });

describe('telling records apart on a phone', () => {
  it.each([
    ['TAB-2026-9846', 'TAB-…-9846'],
    [' ADD-KPR-101 ', 'ADD-…-101'],
    ['PRD-2026', 'PRD-2026'],
    ['A--B', 'A--B'],
    ['Ticket 12', 'Ticket 12'],
  ])('short code of %j is %j', (code, court) => expect(codeCourt(code)).toBe(court));

  it('names a bill by itself and its table, while its display reference stays its article', () => {
    const facture = exemple('module2', 2);
    expect(titreFiche(m('module2'), facture)).toBe('Addition ADD-…-103 · Table 3');
    expect(referenceAffichage(facture)).toBe('KPR-ART-004');
    const nouvelle = { id: 'abc123456789', numero_ticket: 'TAB-2026-9846', numero_table: '', client_nom: 'Awa' };
    expect(titreFiche(m('module2'), nouvelle)).toBe('Addition TAB-…-9846');
    expect(titreFiche(m('module2'), { id: 'abc123456789' })).toBe('Addition abc12345');
    // Registers without landmarks keep their display reference.
    for (const mod of catalogue.filter((x) => !x.reperes)) {
      const f = exemple(mod.id, 0);
      expect(titreFiche(mod, f)).toBe(referenceAffichage(f));
    }
  });

  it('puts table and client in a bill row, with the short code and the date under them', () => {
    const d = dispositionTelephone(m('module2'));
    expect(d.colonnes.map((c) => c.titre)).toEqual(['Réf.', 'Total']);
    expect(d.sousLigne).toEqual(['date_vente']);
    expect(lignesIdentite(m('module2'), d.sousLigne, exemple('module2', 2))).toEqual([
      'Table 3 · Groupe Dimanche Ambiance',
      'ADD-…-103 · 29/11/2026',
    ]);
    expect(lignesIdentite(m('module2'), d.sousLigne, { id: 'x', numero_ticket: 'TAB-2026-0001', numero_table: 'À emporter' })).toEqual([
      'À emporter',
      'TAB-…-0001',
    ]);
    for (const mod of catalogue.filter((x) => !x.reperes))
      expect(dispositionTelephone(mod)).toEqual({ colonnes: colonnesTelephone(mod), sousLigne: [] });
  });
});
