import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { db } from '../store/base';
import { baseVide } from '../test/store';
import { EcranParametres } from './EcranParametres';
import { enregistrerStructure } from '../profile/profil';
import { structureParDefaut, type Structure } from '../profile/structure';
import { lireOrientations } from '../documents/orientation';

// jsdom draws no canvas: the redraw to PNG is checked in Chromium (end-to-end).
vi.mock('../documents/images', async (original) => ({
  ...(await original<typeof import('../documents/images')>()),
  imageImportee: async () => 'data:image/png;base64,iVBORw0KGgo=',
}));

function monter(telephone = false) {
  const enregistrer = vi.fn(async (_s: Structure) => {});
  const recompter = vi.fn();
  render(
    <EcranParametres
      structure={structureParDefaut()}
      onEnregistrerStructure={enregistrer}
      telephone={telephone}
      affichage={{ hauteurChampPx: 44, espacementLibellePx: 8 }}
      onAffichage={vi.fn()}
      onAffichageParDefaut={vi.fn()}
      identifiant="awa"
      onDonneesChangees={recompter}
    />,
  );
  return { enregistrer, recompter };
}

const dernier = (f: ReturnType<typeof vi.fn>) => f.mock.calls.at(-1)![0] as Structure;

describe('settings screen', () => {
  beforeEach(baseVide);

  it('imports an image, turns its switch on and saves the unsaved identity edits with it', async () => {
    const { enregistrer } = monter();
    await userEvent.clear(screen.getByLabelText('Entreprise *'));
    await userEvent.type(screen.getByLabelText('Entreprise *'), 'Le Baobab');
    const png = new File([new Uint8Array([137, 80, 78, 71])], 'logo.png', { type: 'image/png' });
    await userEvent.upload(screen.getByLabelText('Importer mon logo', { selector: 'input' }), png);
    await screen.findByText('Visuel importé et activé pour vos documents A4.');
    expect(dernier(enregistrer)).toMatchObject({ nomOrganisme: 'Le Baobab', afficherLogo: true, logoDataUrl: expect.stringMatching(/^data:image\/png;base64,/) });
    expect(screen.getByLabelText('Afficher mon logo sur les PDF')).toBeChecked();
  });

  it('refuses a file that is not a PNG, JPEG or WebP image', async () => {
    const { enregistrer } = monter();
    const texte = new File(['bonjour'], 'note.txt', { type: 'text/plain' });
    await userEvent.upload(screen.getByLabelText('Importer mon cachet', { selector: 'input' }), texte, { applyAccept: false });
    await screen.findByText('Impossible de charger ce fichier image.');
    expect(enregistrer).not.toHaveBeenCalled();
  });

  it('changes the country-derived fields at once and goes back to handwriting', async () => {
    const { enregistrer } = monter();
    await userEvent.type(screen.getByLabelText('Mentions en-tête A4'), ' modifiées');
    await userEvent.selectOptions(screen.getByLabelText('Pays & devise'), 'CD');
    expect(screen.getByLabelText('Mentions en-tête A4')).toHaveValue('République démocratique du Congo\nDevise : CDF (CDF)');
    await userEvent.click(screen.getByLabelText('Apposer ma signature'));
    expect(dernier(enregistrer)).toMatchObject({ apposerSignature: true, devise: 'CDF' });
    await userEvent.click(screen.getByRole('button', { name: 'Retour au manuscrit' }));
    await screen.findByText('Retour au manuscrit activé : vos documents laissent un espace libre pour signature manuelle.');
    expect(dernier(enregistrer)).toMatchObject({ apposerSignature: false, apposerCachet: false });
  });

  it('remembers the default orientations with their confirmations, and restores the recommendations', async () => {
    localStorage.clear();
    monter();
    const fiches = screen.getByRole('group', { name: 'Fiches individuelles' });
    expect(within(fiches).getByText('(Recommandé : Portrait)')).toBeInTheDocument();
    await userEvent.click(within(fiches).getByRole('button', { name: 'Paysage' }));
    await screen.findByText('Orientation des fiches individuelles enregistrée : Paysage.');
    await userEvent.click(within(screen.getByRole('group', { name: 'Fiches vierges terrain (PDF)' })).getByRole('button', { name: 'Portrait' }));
    await screen.findByText('Orientation des fiches vierges enregistrée : Portrait.');
    expect(lireOrientations()).toMatchObject({ fiche: 'landscape', vierge: 'portrait', liste: 'landscape' });
    await userEvent.click(screen.getByRole('button', { name: 'Rétablir les recommandations (Portrait / Paysage)' }));
    await screen.findByText('Orientations recommandées rétablies (Portrait pour fiches, Paysage pour états et fiches vierges).');
    expect(within(fiches).getByRole('button', { name: 'Portrait' })).toHaveAttribute('aria-pressed', 'true');
  });

  it('generates and removes the samples with their messages', async () => {
    const { recompter } = monter();
    await userEvent.click(screen.getByRole('button', { name: 'Générer des exemples' }));
    await screen.findByText('16 exemples créés.');
    await userEvent.click(screen.getByRole('button', { name: 'Effacer les exemples' }));
    await screen.findByText('16 exemples supprimés (vos fiches réelles sont préservées).');
    expect(recompter).toHaveBeenCalledTimes(2);
    await userEvent.click(screen.getByRole('button', { name: 'Fermer' }));
    expect(screen.queryByText(/exemples supprimés/)).toBeNull();
  });

  it.each([
    [false, 'Hauteur (44 px)', 'Rétablir les valeurs par défaut'],
    [true, 'Hauteur (44 dp)', 'Rétablir par défaut (40 dp / 2 dp)'],
  ])('labels the form display controls for phone=%s', (telephone, curseur, bouton) => {
    monter(telephone);
    expect(screen.getByLabelText(curseur)).toBeInTheDocument();
    expect(screen.getByRole('button', { name: bouton })).toBeInTheDocument();
  });
});

it('saves the profile with a MAJ_PARAMETRES journal entry', async () => {
  await baseVide();
  await enregistrerStructure({ ...structureParDefaut(), nomOrganisme: 'Le Baobab' }, 'awa');
  expect((await db.parametres.get('structure'))?.valeur).toMatchObject({ nomOrganisme: 'Le Baobab' });
  await waitFor(async () =>
    expect(await db.journal.toArray()).toEqual([expect.objectContaining({ utilisateur: 'awa', action: 'MAJ_PARAMETRES', cible: 'structure', details: 'Le Baobab' })]),
  );
});
