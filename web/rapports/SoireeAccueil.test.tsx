import { render, screen } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import { formaterMontant } from '../engine/valeurs';
import { structureParDefaut } from '../profile/structure';
import { SoireeAccueil } from './SoireeAccueil';
import { ADDITIONS } from './soiree';

afterEach(() => vi.useRealTimers());

it("leaves a phone's records not synchronised out of the evening's takings, and says so", () => {
  vi.useFakeTimers({ now: new Date(2026, 10, 29, 23, 30), toFake: ['Date'] });
  const addition = (id: string, montant: number) => ({ id, date_vente: '29/11/2026', quantite: 1, prix_unitaire: montant, mode_reglement: 'Espèces', montant_verse: montant, reste_a_payer: 0, statut: 'Payé' });
  render(
    <SoireeAccueil
      tables={{ [ADDITIONS.table]: [addition('a1', 13500), addition('a2', 6000)] }}
      nonSynchronisees={{ [ADDITIONS.table]: ['a2'] }}
      rafraichir={0}
      structure={structureParDefaut()}
      peutCloturer={false}
      onOuvrirModule={() => undefined}
    />,
  );
  expect(screen.getByTestId('encaisse-jour').textContent).toBe(formaterMontant(13500, 'FCFA'));
  expect(screen.getByTestId('hors-chiffres')).toHaveTextContent("1 fiche(s) non synchronisée(s) avec l'appareil maître");
});
