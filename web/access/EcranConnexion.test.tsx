import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { expect, it, vi } from 'vitest';
import { calculerEmpreinte, type Compte } from './comptes';
import { EcranConnexion } from './EcranConnexion';

async function compte(identifiant: string, pin: string, actif = true): Promise<Compte> {
  const sel_hex = '00112233445566778899aabbccddeeff';
  return {
    id: identifiant,
    identifiant,
    nom_affiche: identifiant,
    nom_complet: `Nom ${identifiant}`,
    role: 'operateur',
    sel_hex,
    pin_hash_hex: await calculerEmpreinte(pin, sel_hex),
    actif,
    cree_le: '2026-01-01T00:00:00.000Z',
  };
}

it('shows the typed digits, disables its button while checking and empties a wrong PIN', async () => {
  const onConnecte = vi.fn();
  render(<EcranConnexion comptes={[await compte('Awa', '482915')]} raisonVerrouillage="" onConnecte={onConnecte} />);
  expect(screen.getByText('Session verrouillée — Déverrouillage local par PIN')).toBeInTheDocument();
  expect(screen.getByLabelText('Compte *')).toHaveValue('Awa');
  const pin = screen.getByLabelText('Code PIN (6 chiffres) *');
  await userEvent.type(pin, '4x8291');
  expect(screen.getByText('5 / 6 chiffres saisis')).toBeInTheDocument();
  expect(document.querySelectorAll('.velmor-point.plein')).toHaveLength(5);

  await userEvent.type(pin, '6');
  await userEvent.click(screen.getByRole('button', { name: "Déverrouiller l'application" }));
  expect(screen.getByRole('button', { name: 'Vérification...' })).toBeDisabled();
  expect(screen.getByText('Vérification sécurisée…')).toBeInTheDocument();
  expect(await screen.findByRole('alert')).toHaveTextContent('Code PIN incorrect. Veuillez réessayer.');
  expect(pin).toHaveValue('');
  expect(onConnecte).not.toHaveBeenCalled();

  await userEvent.type(pin, '482915');
  expect(screen.queryByRole('alert')).toBeNull();
  await userEvent.click(screen.getByRole('button', { name: "Déverrouiller l'application" }));
  await waitFor(() => expect(onConnecte).toHaveBeenCalledWith(expect.objectContaining({ identifiant: 'Awa' })));
});

it('lists the active accounts when there are two or more', async () => {
  const comptes = [await compte('awa', '111111'), await compte('paul', '222222'), await compte('zoe', '333333', false)];
  render(<EcranConnexion comptes={comptes} raisonVerrouillage="Session verrouillée manuellement." onConnecte={vi.fn()} />);
  const options = screen.getAllByRole('option').map((o) => o.textContent);
  expect(options).toEqual(['Nom awa (awa)', 'Nom paul (paul)']);
});

it('draws its fields once the accounts are there and never redraws them under a PIN being typed', async () => {
  const awa = await compte('awa', '482915');
  const onConnecte = vi.fn();
  const vue = render(<EcranConnexion comptes={[]} raisonVerrouillage="" onConnecte={onConnecte} />);
  expect(screen.getByRole('status')).toHaveTextContent('Chargement des comptes…');
  expect(screen.queryByLabelText('Code PIN (6 chiffres) *')).toBeNull();

  vue.rerender(<EcranConnexion comptes={[awa, await compte('paul', '222222')]} raisonVerrouillage="" onConnecte={onConnecte} />);
  const champCompte = screen.getByLabelText('Compte *');
  expect(champCompte).toHaveValue('awa');
  const pin = screen.getByLabelText('Code PIN (6 chiffres) *');
  await userEvent.type(pin, '482');
  // Accounts read again (phones' changes pulled, say): one account fewer would turn the list into a text field.
  vue.rerender(<EcranConnexion comptes={[awa]} raisonVerrouillage="" onConnecte={onConnecte} />);
  expect(screen.getByLabelText('Compte *')).toBe(champCompte);
  expect(screen.getByLabelText('Code PIN (6 chiffres) *')).toBe(pin);
  expect(pin).toHaveValue('482');
  await userEvent.type(pin, '915{Enter}');
  await waitFor(() => expect(onConnecte).toHaveBeenCalledWith(expect.objectContaining({ identifiant: 'awa' })));
});

it('says so when the PIN cannot be checked, and keeps the PIN for another try', async () => {
  const awa = await compte('awa', '482915');
  const derive = vi.spyOn(crypto.subtle, 'deriveBits').mockRejectedValueOnce(new Error('OperationError'));
  const onConnecte = vi.fn();
  render(<EcranConnexion comptes={[awa]} raisonVerrouillage="" onConnecte={onConnecte} />);
  const pin = screen.getByLabelText('Code PIN (6 chiffres) *');
  await userEvent.type(pin, '482915');
  await userEvent.click(screen.getByRole('button', { name: "Déverrouiller l'application" }));
  expect(await screen.findByRole('alert')).toHaveTextContent('Vérification du code PIN impossible sur cet appareil (OperationError). Réessayez.');
  expect(pin).toHaveValue('482915');
  await userEvent.click(screen.getByRole('button', { name: "Déverrouiller l'application" }));
  await waitFor(() => expect(onConnecte).toHaveBeenCalled());
  derive.mockRestore();
});
