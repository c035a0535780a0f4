import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import type { Conflit } from './conflits';
import { DialogueConflit } from './DialogueConflit';
import { DialogueSauvegarde } from './DialogueSauvegarde';

const conflit = (id: string, extra = {}): Conflit => ({
  table: 'carte_boissons',
  id,
  local: { designation: 'Primus', prix_unitaire: 800, version_enregistrement: 2, cree_le: 'a', modifie_le: '2026-12-13T20:40:00.000Z' },
  distant: { designation: 'Primus', prix_unitaire: 900, version_enregistrement: 2, cree_le: 'b', modifie_le: '2026-12-13T20:42:00.000Z' },
  source: 'paquet',
  ...extra,
});

const heure = (iso: string) => new Date(iso).toLocaleString('fr-FR', { day: '2-digit', month: '2-digit', hour: '2-digit', minute: '2-digit' });

describe('conflict dialog', () => {
  it('shows the first conflict, highlights what differs, and settles it once however fast the clicks', async () => {
    let finir = () => undefined as void;
    const onResoudre = vi.fn(() => new Promise<void>((ok) => (finir = ok)));
    const liste = [conflit('0123456789abcdef'), conflit('second', { source: 'wifi' })];
    render(<DialogueConflit conflits={liste} onResoudre={onResoudre} onFermer={() => undefined} />);
    const dialogue = screen.getByRole('dialog', { name: 'Résolution de conflit de synchronisation' });
    expect(dialogue).toHaveTextContent('Conflit de synchronisation (2 restants)');
    expect(dialogue).toHaveTextContent('Carte, plats et boissons · Primus');
    expect(screen.getByText('Conflit paquet local (.json)')).toBeInTheDocument();
    // Sides by who and when, never by two version numbers that may be equal.
    expect(screen.getAllByRole('columnheader').map((h) => h.textContent)).toEqual(['Champ', `Sur cet appareil · ${heure('2026-12-13T20:40:00.000Z')}`, `Autre appareil · ${heure('2026-12-13T20:42:00.000Z')}`]);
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

  it('names a bill as people do and, with the version both started from, asks only about fields changed on both sides', () => {
    const base = { id: 'b', numero_ticket: 'TAB-2026-8183', numero_table: 'Table 3 — Cabaret', quantite: 2, statut: 'En service', op_uuid: 'w1' };
    const c: Conflit = {
      table: 'tables_additions',
      id: 'b',
      base,
      local: { ...base, quantite: 4, statut: 'Ardoise' },
      distant: { ...base, statut: 'Payé' },
      source: 'wifi',
      origine: 'awa',
    };
    render(<DialogueConflit conflits={[c]} onResoudre={vi.fn()} onFermer={() => undefined} />);
    expect(screen.getByRole('dialog')).toHaveTextContent('Addition TAB-…-8183 · Table 3');
    expect(screen.getAllByRole('row').slice(1).map((l) => l.textContent)).toEqual(['Statut additionArdoisePayé']);
  });

  it('"Reporter" closes through onFermer', async () => {
    const onFermer = vi.fn();
    render(<DialogueConflit conflits={[conflit('x', { source: 'wifi' })]} onResoudre={vi.fn()} onFermer={onFermer} />);
    expect(screen.getByText('Modifiée aussi sur un autre appareil (Wi-Fi)')).toBeInTheDocument();
    expect(screen.getByRole('dialog')).not.toHaveTextContent('409');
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
