import { render, screen } from '@testing-library/react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { formaterMontant } from '../engine/valeurs';
import { structureParDefaut } from '../profile/structure';
import { SoireeAccueil, type SoireeAccueilProps } from './SoireeAccueil';
import { ADDITIONS, CAISSE } from './soiree';
import { enregistrerFiches } from '../store/fiches';
import { baseVide } from '../test/store';

beforeEach(() => vi.useFakeTimers({ now: new Date(2026, 10, 29, 23, 30), toFake: ['Date'] }));
afterEach(() => vi.useRealTimers());

const addition = (id: string, montant: number) => ({ id, date_vente: '29/11/2026', quantite: 1, prix_unitaire: montant, mode_reglement: 'Espèces', montant_verse: montant, reste_a_payer: 0, statut: 'Payé' });
const soiree = (p: Partial<SoireeAccueilProps>) =>
  render(<SoireeAccueil rafraichir={0} structure={structureParDefaut()} peutCloturer={false} onOuvrirModule={() => undefined} {...p} />);

it("leaves a phone's records not synchronised out of the evening's takings, and says so", () => {
  soiree({ tables: { [ADDITIONS.table]: [addition('a1', 13500), addition('a2', 6000)] }, nonSynchronisees: { [ADDITIONS.table]: ['a2'] } });
  expect(screen.getByTestId('encaisse-jour').textContent).toBe(formaterMontant(13500, 'FCFA'));
  expect(screen.getByTestId('hors-chiffres')).toHaveTextContent("1 fiche(s) non synchronisée(s) avec l'appareil maître");
});

it("leaves the window's records waiting for a choice out of its figures, read from its store", async () => {
  await baseVide();
  await enregistrerFiches([addition('a1', 13500), addition('a2', 6000)].map((valeurs) => ({ table: ADDITIONS.table, valeurs })), 'proprietaire');
  soiree({ nonSynchronisees: { [ADDITIONS.table]: ['a2'] } });
  expect((await screen.findByTestId('encaisse-jour')).textContent).toBe(formaterMontant(13500, 'FCFA'));
  expect(screen.getByTestId('hors-chiffres')).toHaveTextContent("1 fiche(s) en attente d'arbitrage");
});

it("shows the drawer's expected cash, and on a waiter's phone her own hand-over only", () => {
  const tables = {
    [ADDITIONS.table]: [
      { ...addition('a1', 13500), serveuse: 'Grâce' },
      { ...addition('a2', 6000), serveuse: 'Prisca' },
    ],
    [CAISSE.table]: [{ id: 'c1', date_mvt: '29/11/2026', type_mouvement: 'Sortie', mode_paiement: 'Espèces', montant_mvt: 2000 }],
  };
  const { unmount } = soiree({ tables });
  expect(screen.getByTestId('especes-attendues').textContent).toBe(formaterMontant(17500, 'FCFA'));
  expect(screen.getAllByTestId('remise').map((s) => s.getAttribute('aria-label'))).toEqual(['Remise de Grâce', 'Remise de Prisca']);
  unmount();

  soiree({ tables, serveuse: ['Prisca Mbemba', 'prisca'] });
  const [remise] = screen.getAllByTestId('remise');
  expect(screen.getAllByTestId('remise')).toHaveLength(1);
  expect(remise.querySelector('.velmor-soiree-remettre')?.textContent).toBe(`À remettre en espèces${formaterMontant(6000, 'FCFA')}`);
});
