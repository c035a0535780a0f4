import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, expect, it, vi } from 'vitest';
import { catalogue } from '../../engine/catalogue';
import { enregistrerFiche } from '../../store/fiches';
import { baseVide } from '../../test/store';
import { EcranAide } from '../aide/EcranAide';
import { EcranFormation } from './EcranFormation';
import { questionsModule } from './questions';

beforeEach(baseVide);

const [carte] = catalogue;

/** Opens the quiz of the first register and picks the right option of the first `n` questions. */
async function repondre(n: number, total = 5) {
  const carteModule = screen.getByRole('article', { name: carte.nom });
  await userEvent.click(within(carteModule).getByRole('button', { name: "Passer l'évaluation (/20)" }));
  const quiz = screen.getByRole('form', { name: `Évaluation ${carte.nom}` });
  for (const [i, q] of questionsModule(carte).slice(0, total).entries()) {
    const groupe = within(quiz).getAllByRole('group')[i];
    await userEvent.click(within(groupe).getAllByRole('radio')[i < n ? q.bonneIndex : (q.bonneIndex + 1) % 3]);
  }
  await userEvent.click(within(quiz).getByRole('button', { name: 'Corriger et noter (/20)' }));
}

it('marks a quiz, shows the badges and progress, and opens the certificate once passed', async () => {
  await enregistrerFiche(carte.table, { id: 'p1' }, 'awa', true);
  const entrainer = vi.fn();
  render(<EcranFormation apprenant="Awa" onEntrainer={entrainer} />);
  const carteModule = screen.getByRole('article', { name: carte.nom });
  await within(carteModule).findByText(/Fiches d'entraînement créées : 1 · Note : À évaluer/);
  expect(within(carteModule).getByText('À commencer')).toBeInTheDocument();
  expect(screen.getByText('Apprenant : Awa · Progression : 0 module(s) réussi(s) sur 5 (seuil de réussite : 14/20).')).toBeInTheDocument();

  await repondre(5, 4);
  expect(screen.getByRole('alert')).toHaveTextContent("Répondez à l'ensemble des 5 questions avant de valider votre évaluation.");
  expect(screen.getByRole('form')).toBeInTheDocument();
  await userEvent.click(screen.getByRole('button', { name: 'Annuler' }));

  await repondre(3);
  expect(await screen.findByRole('status')).toHaveTextContent('Note obtenue : 12/20 (3/5).');
  expect(screen.queryByRole('form')).not.toBeInTheDocument();
  expect(within(carteModule).getByText('À reprendre')).toBeInTheDocument();

  await repondre(4);
  expect(await screen.findByRole('status')).toHaveTextContent(`Évaluation réussie pour « ${carte.nom} » : 16/20`);
  expect(within(carteModule).getByText('Réussi')).toBeInTheDocument();
  expect(within(carteModule).getByText(/Note : 16\/20/)).toBeInTheDocument();
  expect(screen.getByText(/Progression : 1 module\(s\) réussi\(s\) sur 5/)).toBeInTheDocument();

  await userEvent.click(within(carteModule).getByRole('button', { name: 'Certificat officiel' }));
  const vue = screen.getByRole('dialog', { name: 'Titre officiel VELMOR' });
  expect(within(vue).getByRole('heading', { name: 'Certificat de réussite VELMOR' })).toBeInTheDocument();
  expect(vue).toHaveTextContent(`VELMOR certifie que Awa a réussi le module « ${carte.nom} » de VELMOR Kadro Pro avec la note vérifiée de 16/20.`);
  await userEvent.click(within(vue).getByRole('button', { name: 'Fermer' }));

  await userEvent.click(within(carteModule).getByRole('button', { name: "S'entraîner en mode formation" }));
  expect(entrainer).toHaveBeenCalledWith(carte.id);
});

it('the help opens on its getting-started topic, then guides through a register and opens it', async () => {
  const ouvrirModule = vi.fn();
  const ouvrirFormation = vi.fn();
  render(<EcranAide onOuvrirModule={ouvrirModule} onOuvrirFormation={ouvrirFormation} />);
  expect(screen.getByRole('button', { name: 'Prise en main' })).toHaveClass('primaire');
  expect(screen.getByText('1. Travail 100 % hors ligne et données locales')).toBeInTheDocument();

  const m = catalogue[2];
  await userEvent.click(screen.getByRole('button', { name: m.nomCourt }));
  expect(screen.getByRole('heading', { name: `Module : ${m.nom}` })).toBeInTheDocument();
  const obligatoires = m.champs.filter((c) => c.obligatoire).map((c) => c.libelle);
  expect(screen.getByText(obligatoires.join(', '))).toBeInTheDocument();
  await userEvent.click(screen.getByRole('button', { name: `Ouvrir ${m.nom}` }));
  expect(ouvrirModule).toHaveBeenCalledWith(m.id);
  await userEvent.click(screen.getByRole('button', { name: 'Ouvrir la Formation' }));
  expect(ouvrirFormation).toHaveBeenCalled();
});
