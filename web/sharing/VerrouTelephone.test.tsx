import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { expect, it, vi } from 'vitest';
import { VerrouTelephone } from './VerrouTelephone';

it('asks the PIN alone, shows a refusal with the field cleared, and lets another waiter sign out', async () => {
  const onDeverrouiller = vi.fn(async (pin: string) => (pin === '123456' ? '' : 'Code PIN incorrect.'));
  const onDeconnecter = vi.fn();
  render(<VerrouTelephone nom="Awa Diallo" raison="Téléphone verrouillé après 5 minutes d'inactivité : saisissez votre PIN pour reprendre." onDeverrouiller={onDeverrouiller} onDeconnecter={onDeconnecter} />);
  expect(screen.getByRole('status')).toHaveTextContent("Téléphone verrouillé après 5 minutes d'inactivité");
  expect(screen.queryByLabelText(/mot de passe/i)).toBeNull();
  const pin = screen.getByLabelText('Code PIN personnel à 6 chiffres *');
  await userEvent.type(pin, '654321');
  await userEvent.click(screen.getByRole('button', { name: 'Reprendre' }));
  expect(await screen.findByRole('alert')).toHaveTextContent('Code PIN incorrect.');
  expect(pin).toHaveValue('');
  await userEvent.type(pin, '123456');
  await userEvent.click(screen.getByRole('button', { name: 'Reprendre' }));
  expect(onDeverrouiller).toHaveBeenLastCalledWith('123456');
  await userEvent.click(screen.getByRole('button', { name: 'Changer de collaborateur (déconnexion)' }));
  expect(onDeconnecter).toHaveBeenCalled();
});
