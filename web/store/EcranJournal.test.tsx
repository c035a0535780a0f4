import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, expect, it } from 'vitest';
import { db } from './base';
import { EcranJournal } from './EcranJournal';
import { genererExemples } from './fiches';
import { journaliser } from './journal';
import { baseVide } from './test-outils';

beforeEach(baseVide);

it('lists the newest entries first and reports the chain check', async () => {
  await journaliser('gerante', 'INITIALISATION', 'appareil_maitre', 'Chez Tantine');
  await genererExemples('gerante');
  render(<EcranJournal />);
  await screen.findByText('GENERATION_EXEMPLES');
  const lignes = screen.getAllByRole('row');
  expect(lignes[1]).toHaveTextContent('GENERATION_EXEMPLES');
  expect(lignes[2]).toHaveTextContent(/^\d{4}-\d\d-\d\d \d\d:\d\d:\d\dgeranteINITIALISATIONappareil_maitre[0-9a-f]{12}$/);

  await userEvent.click(screen.getByRole('button', { name: "Vérifier l'intégrité SHA-256" }));
  expect(await screen.findByRole('status')).toHaveTextContent('Chaîne SHA-256 intacte (2 entrées).');

  const premiere = await db.journal.orderBy('horodatage').first();
  await db.journal.update(premiere!.id, { utilisateur: 'intrus' });
  await userEvent.click(screen.getByRole('button', { name: "Vérifier l'intégrité SHA-256" }));
  expect(await screen.findByText("Anomalie détectée à l'index 0.")).toBeInTheDocument();
});
