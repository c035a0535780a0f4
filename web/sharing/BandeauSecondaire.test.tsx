import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { BandeauSecondaire } from './BandeauSecondaire';
import type { EtatClientEquipe } from './clientEquipe';
import { useDeconnexionEquipe } from './useDeconnexionEquipe';

const etat = (o: Partial<EtatClientEquipe>): EtatClientEquipe => ({
  token: 'jeton',
  compte: { identifiant: 'paul', nom_complet: 'Paul Mba', role: 'operateur' } as EtatClientEquipe['compte'],
  structure: null,
  connecte: true,
  tables: {} as EtatClientEquipe['tables'],
  file: [],
  enAttente: 0,
  nonSynchronisees: {},
  messageRejoindre: '',
  dernierIdentifiant: '',
  codeUtilise: '',
  verrouille: false,
  raisonVerrou: '',
  causeHorsLigne: '',
  alerteStockage: '',
  decalageHorloge: 0,
  ...o,
});

/** The banner wired as the shell wires it: its sign-out goes through the confirmation. */
function Telephone({ enAttente, telephone, deconnecter, verrouiller }: { enAttente: number; telephone: boolean; deconnecter: () => Promise<void>; verrouiller?: () => boolean }) {
  const { demander, dialogue } = useDeconnexionEquipe(() => ({ etat: () => ({ enAttente }), deconnecter, verrouiller }));
  return (
    <>
      <BandeauSecondaire etat={etat({ enAttente })} telephone={telephone} onSynchroniser={() => undefined} onDeconnecter={demander} />
      <button type="button" onClick={demander}>
        Déconnexion Wi-Fi
      </button>
      {dialogue}
    </>
  );
}

describe('phone banner and sign-out', () => {
  it('lists the operations refused for good with why, and drops one on request', async () => {
    const onAbandonnerOperation = vi.fn();
    const file = [
      { op_uuid: 'o1', type: 'delete', table: 'carte_boissons', id: 'A', cree_le: '', auteur: 'paul', refus: 'Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire.' },
      { op_uuid: 'o2', type: 'delete', table: 'carte_boissons', id: 'B', cree_le: '', auteur: 'awa', refus: 'Autre compte' },
    ] as EtatClientEquipe['file'];
    render(<BandeauSecondaire etat={etat({ file })} onSynchroniser={() => undefined} onDeconnecter={() => undefined} onAbandonnerOperation={onAbandonnerOperation} />);
    expect(screen.getByText('Opération refusée : Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire.')).toBeInTheDocument();
    expect(screen.queryByText(/Autre compte/)).toBeNull();
    await userEvent.click(screen.getByRole('button', { name: 'Abandonner' }));
    expect(onAbandonnerOperation).toHaveBeenCalledWith('o1');
  });

  it.each([
    [0, null],
    [5 * 60_000, null],
    [-(2 * 3600_000 + 3 * 60_000), "L'heure de ce téléphone diffère de celle de l'appareil maître de 2 h 03."],
    [12 * 60_000 + 20_000, "L'heure de ce téléphone diffère de celle de l'appareil maître de 12 min."],
  ])('says when its clock is %i ms off the principal\'s', (decalage, avis) => {
    render(<BandeauSecondaire etat={etat({ decalageHorloge: decalage })} onSynchroniser={() => undefined} onDeconnecter={() => undefined} />);
    if (avis) expect(screen.getByText(avis)).toBeInTheDocument();
    else expect(screen.queryByText(/L'heure de ce téléphone/)).toBeNull();
  });

  it.each([
    ['wifi', 'Ne rechargez pas la page tant que le Wi-Fi est coupé : vos opérations sont gardées.'],
    ['maitre', "L'appareil maître ne répond pas : le programme est peut-être fermé. Ne rechargez pas la page : vos opérations sont gardées."],
  ] as const)('offline (%s), says why and warns against reloading, only while offline', (cause, avis) => {
    const { rerender } = render(<BandeauSecondaire etat={etat({ connecte: false, enAttente: 2, causeHorsLigne: cause })} onSynchroniser={() => undefined} onDeconnecter={() => undefined} />);
    const nouvelleAdresse = "Si l'appareil maître a changé d'adresse, scannez le nouveau code QR affiché sur sa fenêtre.";
    expect(screen.getByRole('status')).toHaveTextContent(`Hors ligne (brouillons locaux actifs) · Paul Mba (Opérateur) · 2 opération(s) en attente${avis} ${nouvelleAdresse}`);
    rerender(<BandeauSecondaire etat={etat({ connecte: true })} onSynchroniser={() => undefined} onDeconnecter={() => undefined} />);
    expect(screen.queryByText(avis, { exact: false })).toBeNull();
    expect(screen.queryByText(nouvelleAdresse, { exact: false })).toBeNull();
  });

  it('keeps sign-out off the phone banner, beside "Synchroniser" only on wider screens', () => {
    const { rerender } = render(<Telephone enAttente={0} telephone deconnecter={async () => undefined} />);
    expect(screen.getByRole('status').querySelectorAll('button')).toHaveLength(1);
    rerender(<Telephone enAttente={0} telephone={false} deconnecter={async () => undefined} />);
    expect(screen.getByRole('button', { name: 'Déconnexion' })).toBeInTheDocument();
  });

  it('signs out at once with nothing queued, and asks first while operations wait', async () => {
    const deconnecter = vi.fn(async () => undefined);
    const { unmount } = render(<Telephone enAttente={0} telephone deconnecter={deconnecter} />);
    await userEvent.click(screen.getByRole('button', { name: 'Déconnexion Wi-Fi' }));
    expect(deconnecter).toHaveBeenCalledTimes(1);
    unmount();

    deconnecter.mockClear();
    render(<Telephone enAttente={3} telephone={false} deconnecter={deconnecter} />);
    await userEvent.click(screen.getByRole('button', { name: 'Déconnexion' }));
    const dialogue = screen.getByRole('dialog', { name: 'Déconnexion Wi-Fi' });
    expect(dialogue).toHaveTextContent("3 opération(s) en attente n'ont pas encore été envoyées");
    await userEvent.click(screen.getByRole('button', { name: 'Rester connecté' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(deconnecter).not.toHaveBeenCalled();

    await userEvent.click(screen.getByRole('button', { name: 'Déconnexion Wi-Fi' }));
    await userEvent.click(screen.getByRole('button', { name: 'Se déconnecter' }));
    expect(deconnecter).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('offers to lock instead while operations wait, which keeps the session', async () => {
    const deconnecter = vi.fn(async () => undefined);
    const verrouiller = vi.fn(() => true);
    render(<Telephone enAttente={2} telephone deconnecter={deconnecter} verrouiller={verrouiller} />);
    await userEvent.click(screen.getByRole('button', { name: 'Déconnexion Wi-Fi' }));
    await userEvent.click(screen.getByRole('button', { name: 'Verrouiller (PIN seul pour reprendre)' }));
    expect(verrouiller).toHaveBeenCalledTimes(1);
    expect(deconnecter).not.toHaveBeenCalled();
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
