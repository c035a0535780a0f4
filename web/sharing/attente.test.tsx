import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, expect, it, vi } from 'vitest';
import { ecrireMeta } from '../store/base';
import { stockerConflits } from '../exchange/conflitsStockes';
import { clotureCaisse, descriptionCloture } from '../rapports/cloture';
import { structureParDefaut } from '../profile/structure';
import { baseVide } from '../test/store';
import { lireAttente } from './attente';
import { BandeauAttente } from './BandeauAttente';
import { CLE_MUTATIONS_REFUSEES } from './principal';

beforeEach(baseVide);

const bill = { id: 'b', numero_ticket: 'TAB-2026-8183', numero_table: 'Table 3 — Cabaret', op_uuid: 'w1' };

it('names every record held in a stored conflict or a change set aside, a settlement’s records each, and counts them once', async () => {
  await stockerConflits([{ table: 'tables_additions', id: 'b', local: bill, distant: { ...bill, op_uuid: 'p1' }, source: 'wifi', origine: 'awa' }]);
  await ecrireMeta(CLE_MUTATIONS_REFUSEES, [
    { op_uuid: 'lot', type: 'lot', table: 'tables_additions', utilisateur: 'fatou', raison: 'disque plein', mutations: [
      { type: 'upsert', table: 'tables_additions', record: { ...bill, op_uuid: 'lot.0' } },
      { type: 'upsert', table: 'caisse_maquis', record: { id: 'e', reference_mvt: 'REG-1', op_uuid: 'lot.1' } },
    ] },
    { op_uuid: 'sup', type: 'delete', table: 'carte_boissons', id: 'x', utilisateur: 'awa', raison: 'refusée' },
  ]);
  const a = await lireAttente();
  expect(a.fiches).toEqual({ tables_additions: ['b'], caisse_maquis: ['e'], carte_boissons: ['x'] });
  expect(a.conflits).toBe(1);
  expect(a.lignes[0]).toEqual({ fiche: 'Addition TAB-…-8183 · Table 3', motif: 'Conflit à arbitrer (awa)' });
  expect(a.lignes[1].motif).toBe('Modification refusée de fatou : disque plein');

  // The close-of-evening report names them first, so a short figure says why.
  const d = descriptionCloture(clotureCaisse({}, [], '30/11/2026'), structureParDefaut(), a.lignes);
  expect(d.sections[0].titre).toBe("Fiches en attente d'arbitrage (4), hors chiffres");
  expect(d.sections[0].lignes).toHaveLength(4);

  // The window's notice stays while anything waits, and leads to each kind.
  const onArbitrer = vi.fn();
  const onVoirRefusees = vi.fn();
  render(<BandeauAttente attente={a} onArbitrer={onArbitrer} onVoirRefusees={onVoirRefusees} />);
  expect(screen.getByTestId('bandeau-attente')).toHaveTextContent("3 fiche(s) en attente d'arbitrage");
  await userEvent.click(screen.getByRole('button', { name: 'Arbitrer' }));
  await userEvent.click(screen.getByRole('button', { name: 'Voir les modifications refusées' }));
  expect([onArbitrer.mock.calls.length, onVoirRefusees.mock.calls.length]).toEqual([1, 1]);
});
