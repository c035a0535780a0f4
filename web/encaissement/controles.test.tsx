import { cleanup, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { moduleParId } from '../engine/catalogue';
import { calculerChamps } from '../engine/modele';
import { oublierEtatsListe } from '../engine/liste';
import { structureParDefaut } from '../profile/structure';
import { EcranModule } from '../registres/EcranModule';
import { lireTable } from '../store/base';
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

/** The bills register with the checks the shell attaches to it. */
function monterAdditions() {
  const additions = moduleParId('module2')!;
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
  return additions;
}

it('warns in the bill form, before any save, that the regular put on the tab is already past the ceiling', async () => {
  const habitues = moduleParId('module3')!;
  await enregistrerFiche(
    habitues.table,
    calculerChamps(habitues, { nom_complet: 'Armel Nkounkou', plafond_ardoise: 10000, montant_attendu: 30000, montant_verse: 5000 }),
    'gerante',
  );
  const u = userEvent.setup({ delay: null });
  monterAdditions();
  await u.click(await screen.findByRole('button', { name: 'Ajouter Addition table' }));
  await u.type(screen.getByLabelText('Client / Habitué *'), 'armel nkounkou');
  expect(screen.queryByText(/dépasse déjà son plafond/)).toBeNull();
  await u.selectOptions(screen.getByLabelText(/^Mode paiement/), 'Ardoise habitué');
  expect(await screen.findByText(/^Attention : l'ardoise de Armel Nkounkou \(25\s000 FCFA\) dépasse déjà son plafond de 10\s000 FCFA\./)).toBeInTheDocument();
});

it('asks before saving a bill paid more than 10 times its total, and saves only once confirmed', async () => {
  const u = userEvent.setup({ delay: null });
  const additions = monterAdditions();
  await u.click(await screen.findByRole('button', { name: 'Ajouter Addition table' }));
  await u.type(screen.getByLabelText('Client / Habitué *'), 'Table du fond');
  await u.type(screen.getByLabelText('Article principal *'), 'Bière');
  await u.type(screen.getByLabelText('Serveuse / Bar *'), 'Grâce');
  await u.type(screen.getByLabelText('Quantité servie *'), '1');
  await u.type(screen.getByLabelText('Prix unitaire (FCFA) *'), '1400');
  await u.type(screen.getByLabelText('Montant encaissé (FCFA) *'), '10004500');
  await u.click(screen.getByRole('button', { name: 'Enregistrer' }));
  const question = await screen.findByRole('alertdialog', { name: "Vérifier avant d'enregistrer" });
  expect(question).toHaveAccessibleDescription(
    /^« Montant encaissé » \(10\s004\s500 FCFA\) dépasse 10 fois « Total addition » \(1\s400 FCFA\)\. Confirmez-vous ce montant \?$/,
  );
  await u.click(within(question).getByRole('button', { name: 'Corriger le montant' }));
  expect(await lireTable(additions.table)).toEqual([]);
  expect(screen.getByLabelText('Montant encaissé (FCFA) *')).toBeInTheDocument();

  await u.click(screen.getByRole('button', { name: 'Enregistrer' }));
  await u.click(within(await screen.findByRole('alertdialog')).getByRole('button', { name: 'Enregistrer quand même' }));
  expect(await screen.findByText('Enregistrement créé avec succès.')).toBeInTheDocument();
  expect(await lireTable(additions.table)).toEqual([expect.objectContaining({ montant_verse: 10004500, montant_total: 1400 })]);
});

it.each([
  ['a bill paid 10 times its total', 14000, 1400, undefined],
  ['nothing to compare with', 5000, 0, undefined],
  ['a bill paid just over 10 times', 14001, 1400, /dépasse 10 fois/],
])('asks nothing or a question for %s', (_cas, verse, total, attendu) => {
  const controles = controlesRegistre(moduleParId('module2')!, 'FCFA')!;
  const question = controles.confirmationAvantEnregistrement!({ quantite: total ? 1 : 0, prix_unitaire: total, montant_verse: verse });
  if (attendu) expect(question).toMatch(attendu);
  else expect(question).toBeUndefined();
});
