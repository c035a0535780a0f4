import { cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { moduleParId } from '../engine/catalogue';
import { calculerChamps } from '../engine/modele';
import { oublierEtatsListe } from '../engine/liste';
import { structureParDefaut } from '../profile/structure';
import { EcranModule } from '../registres/EcranModule';
import { enregistrerFiche } from '../store/fiches';
import { baseVide } from '../test/store';
import { controlesRegistre } from './controles';

vi.setConfig({ testTimeout: 20000 });

beforeEach(async () => {
  await baseVide();
  localStorage.clear();
  oublierEtatsListe();
  Object.defineProperty(window, 'innerWidth', { value: 1280, configurable: true });
});
afterEach(cleanup);

it('warns in the bill form, before any save, that the regular put on the tab is already past the ceiling', async () => {
  const habitues = moduleParId('module3')!;
  await enregistrerFiche(
    habitues.table,
    calculerChamps(habitues, { nom_complet: 'Armel Nkounkou', plafond_ardoise: 10000, montant_attendu: 30000, montant_verse: 5000 }),
    'gerante',
  );
  const additions = moduleParId('module2')!;
  const u = userEvent.setup({ delay: null });
  render(
    <EcranModule
      module={additions}
      identifiant="gerante"
      role="proprietaire"
      devise="FCFA"
      structure={structureParDefaut()}
      formation={false}
      controles={controlesRegistre(additions, 'FCFA')}
      onDirtyChange={() => undefined}
      onSousVueChange={() => undefined}
      onFormationDemandee={() => undefined}
      onDonneesChangees={() => undefined}
    />,
  );
  await u.click(await screen.findByRole('button', { name: 'Ajouter Addition table' }));
  await u.type(screen.getByLabelText('Client / Habitué *'), 'armel nkounkou');
  expect(screen.queryByText(/dépasse déjà son plafond/)).toBeNull();
  await u.selectOptions(screen.getByLabelText(/^Mode paiement/), 'Ardoise habitué');
  expect(await screen.findByText(/^Attention : l'ardoise de Armel Nkounkou \(25\s000 FCFA\) dépasse déjà son plafond de 10\s000 FCFA\./)).toBeInTheDocument();
});
