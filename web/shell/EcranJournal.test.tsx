import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, expect, it } from 'vitest';
import { db } from '../store/base';
import { genererExemples } from '../store/fiches';
import { empreinteEntree, HASH_INITIAL, journaliser } from '../store/journal';
import { baseVide } from '../test/store';
import { EcranJournal } from './EcranJournal';

beforeEach(baseVide);

const bouton = () => screen.getByRole('button', { name: "Vérifier l'intégrité SHA-256" });

it('lists the newest entries first and reports the chain check', async () => {
  await journaliser('gerante', 'INITIALISATION', 'appareil_maitre', 'Chez Tantine');
  await genererExemples('gerante');
  render(<EcranJournal />);
  await screen.findByText('GENERATION_EXEMPLES');
  const lignes = screen.getAllByRole('row');
  expect(lignes[1]).toHaveTextContent('GENERATION_EXEMPLES');
  expect(lignes[2]).toHaveTextContent(/^\d{4}-\d\d-\d\d \d\d:\d\d:\d\dgeranteINITIALISATIONappareil_maitre[0-9a-f]{12}$/);
  expect(bouton()).toHaveClass('velmor-bouton', 'primaire');

  await userEvent.click(bouton());
  expect(await screen.findByRole('status')).toHaveTextContent('Chaîne SHA-256 intacte (2 entrées).');

  const premiere = await db.journal.orderBy('horodatage').first();
  await db.journal.update(premiere!.id, { utilisateur: 'intrus' });
  await userEvent.click(bouton());
  expect(await screen.findByText("Anomalie détectée à l'index 0.")).toBeInTheDocument();
});

it('shows progress with the button disabled while a long journal is checked', async () => {
  // More than one batch, so that progress shows before the result.
  const total = 6000;
  let precedent = HASH_INITIAL;
  const debut = Date.parse('2026-11-28T19:42:07.153Z');
  const entrees = Array.from({ length: total }, (_, i) => {
    const base = { horodatage: new Date(debut + i).toISOString(), utilisateur: 'u', action: 'CREATION', cible: `carte_boissons:${i}`, details: 'version=1', hash_precedent: precedent };
    precedent = empreinteEntree(base);
    return { id: `e${i}`, ...base, hash_courant: precedent };
  });
  await db.journal.bulkAdd(entrees);
  render(<EcranJournal />);
  await screen.findByText('carte_boissons:5999');

  await userEvent.click(bouton());
  await waitFor(() => {
    expect(screen.getByRole('status')).toHaveTextContent(new RegExp(`^Vérification… \\d+ / ${total}$`));
    expect(bouton()).toBeDisabled();
  });
  expect(await screen.findByText(`Chaîne SHA-256 intacte (${total} entrées).`)).toBeInTheDocument();
  expect(bouton()).toBeEnabled();
});
