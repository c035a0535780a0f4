import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, expect, it } from 'vitest';
import { db, ecrireMeta, lireMeta } from '../store/base';
import { baseVide } from '../test/store';
import { MutationsRefusees } from './MutationsRefusees';
import { CLE_MUTATIONS_REFUSEES } from './principal';

beforeEach(baseVide);

it('lists the changes set aside with their reason until the owner drops them, journaled', async () => {
  await ecrireMeta(CLE_MUTATIONS_REFUSEES, [
    { op_uuid: 'op-1', type: 'upsert', table: 'tables_additions', record: { id: 'b1', numero_ticket: 'TAB-2026-8183' }, utilisateur: 'awa', raison: 'disque plein' },
  ]);
  render(<MutationsRefusees actualiser={1} utilisateur="patron" />);
  const ligne = await screen.findByText('Addition TAB-…-8183 · par awa');
  expect(ligne.parentElement).toHaveTextContent('— disque plein');
  expect(screen.getByRole('heading', { name: 'Modifications refusées (1)' })).toBeInTheDocument();

  await userEvent.click(screen.getByRole('button', { name: 'Écarter' }));
  expect(await screen.findByText('Modification écartée et inscrite au journal.')).toBeInTheDocument();
  expect(await lireMeta(CLE_MUTATIONS_REFUSEES)).toEqual([]);
  expect((await db.journal.toArray()).map((e) => [e.utilisateur, e.action, e.cible])).toEqual([['patron', 'MUTATION_WIFI_ECARTEE', 'tables_additions:b1']]);
});

it('shows nothing while nothing was set aside', async () => {
  const { container } = render(<MutationsRefusees actualiser={1} utilisateur="patron" />);
  await new Promise((r) => setTimeout(r, 20));
  expect(container).toBeEmptyDOMElement();
});
