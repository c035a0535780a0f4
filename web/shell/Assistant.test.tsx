import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, expect, it, vi } from 'vitest';
import { Assistant } from './Assistant';
import { CLE_BROUILLON_ASSISTANT, structureParDefaut } from '../profile/structure';

beforeEach(() => localStorage.clear());

it('filters the PIN as typed and refuses five digits', async () => {
  const onTermine = vi.fn(async () => {});
  render(<Assistant onTermine={onTermine} />);
  const pin = screen.getByLabelText('Code PIN personnel (6 chiffres) *');
  await userEvent.type(pin, '12a4b56');
  expect(pin).toHaveValue('12456');
  await userEvent.click(screen.getByRole('button', { name: 'Créer le compte et démarrer' }));
  expect(screen.getByRole('alert')).toHaveTextContent('Le code PIN doit comporter exactement 6 chiffres.');
  expect(onTermine).not.toHaveBeenCalled();
});

it('restores step 2 from the draft, PIN empty, and submits with the country-derived profile', async () => {
  localStorage.setItem(
    CLE_BROUILLON_ASSISTANT,
    JSON.stringify({ etape: 2, identifiant: 'Awa', nomOrganisme: 'Le Baobab', paysCode: 'SN', villeSignature: 'Dakar', signataireNom: '', signataireFonction: '' }),
  );
  const onTermine = vi.fn(async () => {});
  render(<Assistant onTermine={onTermine} />);
  expect(screen.getByLabelText('Nom de votre structure')).toHaveValue('Le Baobab');
  await userEvent.click(screen.getByRole('button', { name: 'Précédent' }));
  expect(screen.getByLabelText('Code PIN personnel (6 chiffres) *')).toHaveValue('');
  expect(JSON.parse(localStorage.getItem(CLE_BROUILLON_ASSISTANT)!).etape).toBe(1);
  await userEvent.type(screen.getByLabelText('Code PIN personnel (6 chiffres) *'), '482915');
  expect(localStorage.getItem(CLE_BROUILLON_ASSISTANT)).not.toContain('482915');
  await userEvent.click(screen.getByRole('button', { name: 'Créer le compte et démarrer' }));
  expect(onTermine).toHaveBeenCalledWith('Awa', '482915', {
    ...structureParDefaut(),
    nomOrganisme: 'Le Baobab',
    paysCode: 'SN',
    devise: 'FCFA',
    mentionsDroite: 'Sénégal\nDevise : FCFA (XOF)',
    villeSignature: 'Dakar',
    signataireFonction: 'Le Responsable',
  });
  expect(localStorage.getItem(CLE_BROUILLON_ASSISTANT)).toBeNull();
});
