import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import type { Conflit } from './conflits';
import { DialogueConflit } from './DialogueConflit';
import { DialogueSauvegarde } from './DialogueSauvegarde';

const conflit = (id: string, extra = {}): Conflit => ({
  table: 'carte_boissons',
  id,
  local: { designation: 'Primus', prix_unitaire: 800, version_enregistrement: 2, cree_le: 'a' },
  distant: { designation: 'Primus', prix_unitaire: 900, version_enregistrement: 2, cree_le: 'b' },
  source: 'paquet',
  ...extra,
});

describe('conflict dialog', () => {
  it('shows the first conflict, highlights what differs, and settles it once however fast the clicks', async () => {
    let finir = () => undefined as void;
    const onResoudre = vi.fn(() => new Promise<void>((ok) => (finir = ok)));
    const liste = [conflit('0123456789abcdef'), conflit('second', { source: 'wifi' })];
    render(<DialogueConflit conflits={liste} onResoudre={onResoudre} onFermer={() => undefined} />);
    const dialogue = screen.getByRole('dialog', { name: 'Résolution de conflit de synchronisation' });
    expect(dialogue).toHaveTextContent('Conflit de synchronisation (2 restants)');
    expect(dialogue).toHaveTextContent('Module : Carte, plats et boissons · Fiche 0123456789ab');
    expect(screen.getByText('Conflit paquet local (.json)')).toBeInTheDocument();
    expect(screen.getByRole('columnheader', { name: 'Ma version locale (v2)' })).toBeInTheDocument();
    const lignes = screen.getAllByRole('row').slice(1);
    expect(lignes.map((l) => [l.textContent, l.className])).toEqual([
      ['Plat ou boissonPrimusPrimus', ''],
      ['Prix de vente800900', 'differe'],
    ]);

    const garder = screen.getByRole('button', { name: 'Garder ma version locale' });
    await userEvent.dblClick(garder);
    expect(onResoudre).toHaveBeenCalledTimes(1);
    expect(onResoudre).toHaveBeenCalledWith(liste[0], 'local');
    expect(garder).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Prendre la version distante' })).toBeDisabled();
    finir();
    await vi.waitFor(() => expect(garder).toBeEnabled());
  });

  it('"Reporter" closes through onFermer', async () => {
    const onFermer = vi.fn();
    render(<DialogueConflit conflits={[conflit('x', { source: 'wifi' })]} onResoudre={vi.fn()} onFermer={onFermer} />);
    expect(screen.getByText('Conflit Wi-Fi (HTTP 409)')).toBeInTheDocument();
    expect(screen.getByRole('dialog')).toHaveTextContent('(1 restant)');
    await userEvent.click(screen.getByRole('button', { name: 'Reporter' }));
    expect(onFermer).toHaveBeenCalled();
  });
});

describe('backup dialog', () => {
  it('asks for 6 characters, clears the error on typing, and cancels without writing', async () => {
    const annoncer = vi.fn();
    const onFermer = vi.fn();
    render(
      <DialogueSauvegarde demande={{ mode: 'restauration', contenu: '{}', annoncer }} structure={{}} utilisateur="awa" onFermer={onFermer} onRestauree={vi.fn()} />,
    );
    expect(screen.getByRole('dialog', { name: 'Sauvegarde chiffrée AES-256-GCM' })).toHaveTextContent('Restaurer une sauvegarde chiffrée');
    const champ = screen.getByLabelText('Phrase secrète *');
    expect(champ).toHaveAttribute('placeholder', '6 caractères minimum');
    expect(champ).toHaveFocus();
    await userEvent.type(champ, 'court{Enter}');
    expect(screen.getByRole('alert')).toHaveTextContent('La phrase secrète doit contenir au moins 6 caractères.');
    await userEvent.type(champ, 's');
    expect(screen.queryByRole('alert')).toBeNull();
    await userEvent.click(screen.getByRole('button', { name: 'Déchiffrer et restaurer' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Phrase secrète incorrecte ou fichier de sauvegarde invalide.');
    await userEvent.click(screen.getByRole('button', { name: 'Annuler' }));
    expect(onFermer).toHaveBeenCalled();
    expect(annoncer).not.toHaveBeenCalled();
  });
});
