import { cleanup, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { lireTable } from '../store/base';
import { MESSAGE_FICHE_MODIFIEE } from '../store/cheminMagasin';
import { enregistrerFiche } from '../store/fiches';
import { baseVide } from '../test/store';
import { formaterMontant } from '../engine/valeurs';
import { structureParDefaut } from '../profile/structure';
import { EcranInventaire } from './EcranInventaire';

beforeEach(baseVide);
afterEach(cleanup);

const article = (code: string, designation: string, stock: number) => ({
  code_produit: code, designation, categorie: 'Bières locales', conditionnement: 'Bouteille 65 cl', quantite_stock: stock,
  seuil_alerte: 5, prix_unitaire: 1000, date_maj: '01/12/2026', statut: 'Disponible', compte_le: '2026-01-01T00:00:00.000Z',
});

describe('the inventory screen', () => {
  it('shows the stock expected after the sales, saves the counts typed and their differences', async () => {
    await enregistrerFiche('carte_boissons', article('CAS', 'Castel', 48), 'gerante');
    await enregistrerFiche('carte_boissons', article('GUI', 'Guinness', 30), 'gerante');
    await enregistrerFiche('tables_additions', { numero_ticket: 'T1', code_produit: 'CAS', quantite: 7, prix_unitaire: 1000, statut: 'Payé' }, 'awa');
    const onEnregistre = vi.fn();
    render(<EcranInventaire identifiant="gerante" formation={false} structure={structureParDefaut()} onEnregistre={onEnregistre} />);
    const castel = await screen.findByRole('textbox', { name: 'Stock compté : Castel' });
    expect(castel.closest('tr')).toHaveTextContent('41');

    const u = userEvent.setup();
    await u.type(castel, '38');
    expect(screen.getByTestId('ecart-CAS').textContent).toBe(`-3 (${formaterMontant(-3000, 'FCFA')})`);
    await u.type(screen.getByRole('textbox', { name: 'Stock compté : Guinness' }), 'x');
    await u.click(screen.getByRole('button', { name: "Enregistrer l'inventaire" }));
    expect(screen.getByRole('status')).toHaveTextContent("Corrigez les stocks comptés signalés avant d'enregistrer.");
    expect(onEnregistre).not.toHaveBeenCalled();

    await u.clear(screen.getByRole('textbox', { name: 'Stock compté : Guinness' }));
    await u.click(screen.getByRole('button', { name: "Enregistrer l'inventaire" }));
    await waitFor(() => expect(screen.getByRole('status').textContent).toBe(`Inventaire enregistré : 1 article(s) compté(s), écart total ${formaterMontant(-3000, 'FCFA')}.`));
    expect(onEnregistre).toHaveBeenCalledTimes(1);
    const stockes = await lireTable('carte_boissons');
    expect(stockes.map((a) => [a.code_produit, a.quantite_stock, a.stock_attendu])).toEqual(expect.arrayContaining([['CAS', 38, 41], ['GUI', 30, undefined]]));
    // Read again from the count: 38 expected now, and the last inventory can be printed.
    await waitFor(() => expect(screen.getByRole('textbox', { name: 'Stock compté : Castel' }).closest('tr')).toHaveTextContent('38'));
    expect(screen.getByRole('button', { name: "Écarts d'inventaire (PDF)" })).toBeInTheDocument();
  });

  it('saves nothing over an article changed meanwhile, then counts it as it now is', async () => {
    const stockee = await enregistrerFiche('carte_boissons', article('CAS', 'Castel', 48), 'gerante');
    render(<EcranInventaire identifiant="gerante" formation={false} structure={structureParDefaut()} onEnregistre={() => undefined} />);
    const u = userEvent.setup();
    await u.type(await screen.findByRole('textbox', { name: 'Stock compté : Castel' }), '45');
    // Another device sells 2 and the owner lowers the price meanwhile.
    await enregistrerFiche('tables_additions', { numero_ticket: 'T1', code_produit: 'CAS', quantite: 2, prix_unitaire: 1000, statut: 'Payé' }, 'awa');
    await enregistrerFiche('carte_boissons', { ...article('CAS', 'Castel', 48), id: stockee.id, prix_unitaire: 900 }, 'gerante');
    await u.click(screen.getByRole('button', { name: "Enregistrer l'inventaire" }));
    await waitFor(() => expect(screen.getByRole('status').textContent).toBe(`Inventaire non enregistré : ${MESSAGE_FICHE_MODIFIEE}`));
    expect((await lireTable('carte_boissons'))[0]).toMatchObject({ quantite_stock: 48 });
    await waitFor(() => expect(screen.getByTestId('ecart-CAS').textContent).toBe(`-1 (${formaterMontant(-900, 'FCFA')})`));
    await u.click(screen.getByRole('button', { name: "Enregistrer l'inventaire" }));
    await waitFor(() => expect(screen.getByRole('status').textContent).toMatch(/^Inventaire enregistré/));
    expect((await lireTable('carte_boissons'))[0]).toMatchObject({ quantite_stock: 45, stock_attendu: 46, prix_unitaire: 900 });
  });
});
