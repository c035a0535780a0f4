import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { db, lireTable } from '../store/base';
import { enregistrerFiche, genererExemples } from '../store/fiches';
import { baseVide } from '../test/store';
import { moduleParId } from '../engine/catalogue';
import type { DefinitionModule } from '../engine/modele';
import { EcranModule } from './EcranModule';
import type { ControlesModule, DialogueActionFiche } from './controles';
import type { CheminEcriture } from '../engine/ecriture';
import { cheminMagasin } from '../store/cheminMagasin';
import { oublierEtatsListe } from '../engine/liste';
import { formaterMontant } from '../engine/valeurs';
import { structureParDefaut } from '../profile/structure';

// Rendering whole screens on a shared, loaded machine can exceed the default 5 s.
vi.setConfig({ testTimeout: 20000 });

const m = (id: string) => moduleParId(id)!;
const montant = (n: number) => formaterMontant(n, 'FCFA');

function monter(
  module: DefinitionModule,
  o: { role?: string; formation?: boolean; chemin?: CheminEcriture; auteur?: string; controles?: ControlesModule } = {},
) {
  const rappels = {
    onDirtyChange: vi.fn(),
    onSousVueChange: vi.fn(),
    onFormationDemandee: vi.fn(),
    onDonneesChangees: vi.fn(),
  };
  const props = { module, identifiant: 'gerante', auteur: o.auteur, role: o.role ?? 'proprietaire', devise: 'FCFA', structure: structureParDefaut(), formation: o.formation ?? false, chemin: o.chemin, controles: o.controles, ...rappels };
  const vue = render(<EcranModule {...props} />);
  return { ...rappels, vue, props };
}

const largeur = (px: number) => Object.defineProperty(window, 'innerWidth', { value: px, configurable: true });
const attendreListe = () => waitFor(() => expect(screen.queryByText('Chargement des données locales...')).toBeNull());
const indicateur = (libelle: string) => screen.getByText(libelle).nextElementSibling?.textContent;

/** Saves a till entry from a new form and waits for the success banner. */
async function creerOperation(u: ReturnType<typeof userEvent.setup>) {
  await u.click(screen.getByRole('button', { name: 'Ajouter Opération caisse maquis' }));
  await u.type(screen.getByLabelText('Libellé opération *'), 'Recette bar');
  await u.type(screen.getByLabelText('Serveuse / Gérante *'), 'Mado');
  await u.type(screen.getByLabelText('Montant (FCFA) *'), '25000');
  await u.click(screen.getByRole('button', { name: 'Enregistrer' }));
  expect(await screen.findByText('Enregistrement créé avec succès.')).toBeInTheDocument();
}

beforeEach(async () => {
  await baseVide();
  localStorage.clear();
  oublierEtatsListe();
  largeur(1280);
});
afterEach(cleanup);

describe('record form', () => {
  it('shows the bill totals live and copies the chosen article price', async () => {
    await enregistrerFiche('carte_boissons', { designation: 'Poulet DG maison', prix_unitaire: 6000 }, 'gerante');
    const u = userEvent.setup({ delay: null });
    monter(m('module2'));
    await attendreListe();
    await u.click(screen.getByRole('button', { name: 'Ajouter Addition table' }));
    expect(screen.getByRole('heading', { name: 'Enregistrer — Addition table' })).toBeInTheDocument();
    await u.type(screen.getByLabelText('Article principal *'), 'Poulet');
    expect(screen.getByLabelText('Prix unitaire (FCFA) *')).toHaveValue('');
    await u.type(screen.getByLabelText('Article principal *'), ' DG maison');
    expect(screen.getByLabelText('Prix unitaire (FCFA) *')).toHaveValue('6\u202F000');
    await u.clear(screen.getByLabelText('Prix unitaire (FCFA) *'));
    await u.type(screen.getByLabelText('Prix unitaire (FCFA) *'), '4500');
    await u.type(screen.getByLabelText('Quantité servie *'), '3');
    expect(screen.getByLabelText('Total addition (FCFA)')).toHaveValue(montant(13500));
    await u.type(screen.getByLabelText('Montant encaissé (FCFA) *'), '10000');
    expect(screen.getByLabelText('Reste / Ardoise (FCFA)')).toHaveValue(montant(3500));
  });

  it('creates an article on the spot and selects it with its price', async () => {
    const u = userEvent.setup({ delay: null });
    const { onDonneesChangees } = monter(m('module2'));
    await attendreListe();
    await u.click(screen.getByRole('button', { name: 'Ajouter Addition table' }));
    await u.click(screen.getByRole('button', { name: 'Créer rapidement : Plat / Boisson' }));
    const d = screen.getByRole('dialog', { name: 'Création rapide — Plat / Boisson' });
    await u.type(within(d).getByLabelText('Plat ou boisson *'), 'Jus de bissap');
    await u.type(within(d).getByLabelText('Stock disponible *'), '10');
    await u.type(within(d).getByLabelText('Seuil alerte *'), '2');
    await u.click(within(d).getByRole('button', { name: 'Créer et sélectionner' }));
    expect(within(d).getByRole('alert')).toHaveTextContent('Le champ « Prix de vente » est obligatoire.');
    await u.type(within(d).getByLabelText('Prix de vente *'), '700');
    await u.click(within(d).getByRole('button', { name: 'Créer et sélectionner' }));
    expect(await screen.findByText('Plat / Boisson « Jus de bissap » créé et sélectionné.')).toBeInTheDocument();
    await waitFor(() => expect(screen.getByLabelText('Prix unitaire (FCFA) *')).toHaveValue('700'));
    expect(screen.getByLabelText('Article principal *')).toHaveValue('Jus de bissap');
    expect((await lireTable('carte_boissons'))[0]).toMatchObject({ designation: 'Jus de bissap', prix_unitaire: 700, valeur_stock: 7000 });
    expect(onDonneesChangees).toHaveBeenCalled();
  });

  it('shows the save messages under the fields and writes nothing', async () => {
    const u = userEvent.setup({ delay: null });
    monter(m('module1'));
    await attendreListe();
    await u.click(screen.getByRole('button', { name: 'Créer le premier élément' }));
    await u.click(screen.getByLabelText('Stock disponible *'));
    await u.paste('-1');
    await u.click(screen.getByRole('button', { name: 'Enregistrer' }));
    expect(screen.getByLabelText('Plat ou boisson *')).toHaveAccessibleDescription(/Le champ « Plat ou boisson » est obligatoire\./);
    expect(screen.getByText('Le champ « Stock disponible » ne peut pas être négatif.')).toBeInTheDocument();
    expect(await lireTable('carte_boissons')).toEqual([]);
  });

  it.each([
    ['-5', 'Le champ « Prix de vente » ne peut pas être négatif.'],
    ['12,5', "Le champ « Prix de vente » attend un nombre entier : les montants en FCFA n'ont pas de décimales."],
    ['99999999999999999999', 'Le champ « Prix de vente » ne peut pas dépasser 999\u00A0999\u00A0999\u00A0999.'],
  ])('typing %s key by key keeps the text and refuses it', async (texte, message) => {
    const u = userEvent.setup({ delay: null });
    monter(m('module1'));
    await attendreListe();
    await u.click(screen.getByRole('button', { name: 'Créer le premier élément' }));
    const prix = screen.getByLabelText(/^Prix de vente/);
    await u.type(prix, texte);
    expect(prix).toHaveValue(texte);
    expect(prix).toHaveAccessibleDescription(expect.stringContaining(message));
    await u.tab();
    expect(prix).toHaveValue(texte);
    await u.click(screen.getByRole('button', { name: 'Enregistrer' }));
    expect(prix).toHaveAccessibleDescription(expect.stringContaining(message));
    expect(await lireTable('carte_boissons')).toEqual([]);
  });

  it('creates a record, moves the indicators and removes the draft', async () => {
    const u = userEvent.setup({ delay: null });
    const { onDonneesChangees } = monter(m('module5'));
    await attendreListe();
    await u.click(screen.getByRole('button', { name: 'Ajouter Opération caisse maquis' }));
    await u.type(screen.getByLabelText('Libellé opération *'), 'Recette bar');
    expect(localStorage.getItem('velmor-draft-module5-op')).not.toBeNull();
    await u.type(screen.getByLabelText('Serveuse / Gérante *'), 'Mado');
    await u.type(screen.getByLabelText('Montant (FCFA) *'), '25000');
    await u.click(screen.getByRole('button', { name: 'Enregistrer' }));
    expect(await screen.findByText('Enregistrement créé avec succès.')).toBeInTheDocument();
    await waitFor(() => expect(indicateur('Total entrées')).toBe(montant(25000)));
    expect(indicateur('Solde net')).toBe(montant(25000));
    expect(onDonneesChangees).toHaveBeenCalled();
    expect(localStorage.getItem('velmor-draft-module5-op')).toBeNull();
  });

  it.each([
    ['module2', 'Ajouter Addition table', 'Client / Habitué *'],
    ['module3', 'Ajouter Client habitué', 'Nom / Surnom *'],
  ])('%s: "Annuler" then "Abandonner" discards the draft, after a reload too', async (id, ajouter, champ) => {
    const u = userEvent.setup({ delay: null });
    const { onDirtyChange, vue, props } = monter(m(id));
    await attendreListe();
    await u.click(screen.getByRole('button', { name: ajouter }));
    await u.type(screen.getByLabelText(champ), 'Armel');
    expect(onDirtyChange).toHaveBeenLastCalledWith(true);
    await u.click(screen.getByRole('button', { name: 'Annuler' }));
    const dialogue = screen.getByRole('dialog', { name: 'Modifications non enregistrées' });
    await u.click(within(dialogue).getByRole('button', { name: 'Abandonner' }));
    expect(onDirtyChange).toHaveBeenLastCalledWith(false);
    expect(localStorage.getItem(`velmor-draft-${id}-op`)).toBeNull();

    await u.click(screen.getByRole('button', { name: 'Créer le premier élément' }));
    expect(screen.getByLabelText(champ)).toHaveValue('');
    expect(screen.queryByText(/^Brouillon repris/)).toBeNull();
    await u.click(screen.getByRole('button', { name: 'Annuler' }));
    vue.unmount();
    monter(m(id), { ...props });
    await attendreListe();
    await u.click(screen.getByRole('button', { name: 'Créer le premier élément' }));
    expect(screen.getByLabelText(champ)).toHaveValue('');
  });

  it('says when a draft comes back and never reuses a code another record took meanwhile', async () => {
    const additions = m('module2');
    const { ecrireBrouillon } = await import('../engine/brouillons');
    ecrireBrouillon(additions, false, { numero_ticket: 'TAB-2026-0417', client_nom: 'Armel', quantite: 3 }, new Date(2026, 11, 12, 23, 41));
    await enregistrerFiche(additions.table, { numero_ticket: 'TAB-2026-0417', client_nom: 'Autre table' }, 'gerante');
    const u = userEvent.setup({ delay: null });
    const { onDirtyChange } = monter(additions);
    await attendreListe();
    await u.click(screen.getByRole('button', { name: 'Ajouter Addition table' }));
    expect(screen.getByText('Brouillon repris du 12/12 à 23:41')).toBeInTheDocument();
    expect(screen.getByLabelText('Client / Habitué *')).toHaveValue('Armel');
    const numero = screen.getByLabelText('N° addition *');
    expect(numero).not.toHaveValue('TAB-2026-0417');
    expect((numero as HTMLInputElement).value).toMatch(/^TAB-\d{4}-\d{4,}$/);
    // A restored draft is unsaved input: leaving asks first.
    expect(onDirtyChange).toHaveBeenLastCalledWith(true);
    await u.click(screen.getByRole('button', { name: 'Annuler' }));
    expect(screen.getByRole('dialog', { name: 'Modifications non enregistrées' })).toBeInTheDocument();
  });

  it('clears the last success when a new action starts, so a refused save shows no stale banner', async () => {
    const u = userEvent.setup({ delay: null });
    monter(m('module5'));
    await attendreListe();
    await creerOperation(u);

    await u.click(screen.getByRole('button', { name: 'Ajouter Opération caisse maquis' }));
    expect(screen.queryByText('Enregistrement créé avec succès.')).toBeNull();
    await u.click(screen.getByRole('button', { name: 'Enregistrer' }));
    expect(screen.getByText('Le champ « Libellé opération » est obligatoire.')).toBeInTheDocument();
    expect(screen.queryByText('Enregistrement créé avec succès.')).toBeNull();
  });

  it('drops a warning that comes after a later action started', async () => {
    let avertir = (_t: string | undefined) => {};
    const controles: ControlesModule = {
      avertissementApresEnregistrement: () => new Promise((ok) => (avertir = ok)),
    };
    const u = userEvent.setup({ delay: null });
    monter(m('module5'), { controles });
    await attendreListe();
    await creerOperation(u);
    await u.click(screen.getByRole('button', { name: 'Ajouter Opération caisse maquis' }));
    await act(async () => avertir('Attention : plafond dépassé.'));
    expect(screen.queryByText(/plafond dépassé/)).toBeNull();
  });

  it('replaces the amount a click put the caret in when a number is pasted', async () => {
    const u = userEvent.setup({ delay: null });
    monter(m('module2'));
    await attendreListe();
    await u.click(screen.getByRole('button', { name: 'Ajouter Addition table' }));
    const verse = screen.getByLabelText('Montant encaissé (FCFA) *');
    await u.type(verse, '1000');
    await u.tab();
    await u.click(verse);
    await u.paste('4500');
    expect(verse).toHaveValue('4500');
    // Once something is typed, a paste goes in at the caret as anywhere else.
    await u.type(verse, '0');
    await u.paste('1');
    expect(verse).toHaveValue('450001');
  });

  it('marks the records not synchronised and leaves them out of the indicators and the phone totals', async () => {
    const magasin = cheminMagasin('gerante', false);
    const entree = { type_mouvement: 'Entrée', statut: 'Validé', designation: 'Recette' };
    const envoyee = await magasin.ecrire('caisse_maquis', { ...entree, reference_mvt: 'R-1', montant_mvt: 25000 });
    const attente = await magasin.ecrire('caisse_maquis', { ...entree, reference_mvt: 'R-2', montant_mvt: 10000 });
    expect(envoyee.ok && attente.ok).toBe(true);
    const nonSynchronisees = (t: string) => (t === 'caisse_maquis' ? [String(attente.record!.id)] : []);
    largeur(390);
    monter(m('module5'), { chemin: { ...magasin, nonSynchronisees } });
    await attendreListe();
    expect(indicateur('Total entrées')).toBe(montant(25000));
    expect(screen.getByRole('note')).toHaveTextContent('1 fiche(s) non synchronisée(s), hors totaux');
    expect(screen.getAllByText('Non synchronisé')).toHaveLength(1);
    expect(screen.getByText('Total (1)')).toBeInTheDocument();
  });

  it.each([
    ['the form button', async (u: ReturnType<typeof userEvent.setup>) => u.dblClick(screen.getByRole('button', { name: 'Enregistrer' }))],
    [
      'the unsaved-changes dialog',
      async (u: ReturnType<typeof userEvent.setup>) => {
        await u.click(screen.getByRole('button', { name: 'Annuler' }));
        const dialogue = screen.getByRole('dialog', { name: 'Modifications non enregistrées' });
        await u.dblClick(within(dialogue).getByRole('button', { name: 'Enregistrer' }));
      },
    ],
  ])('saves once on a double click on "Enregistrer" in %s', async (_cas, doubleClic) => {
    const magasin = cheminMagasin('gerante', false);
    let liberer = () => {};
    const ecrire = vi.fn(async (...a: Parameters<CheminEcriture['ecrire']>) => {
      await new Promise<void>((r) => (liberer = r));
      return magasin.ecrire(...a);
    });
    const u = userEvent.setup({ delay: null });
    monter(m('module5'), { chemin: { ...magasin, ecrire } });
    await attendreListe();
    await u.click(screen.getByRole('button', { name: 'Créer le premier élément' }));
    await u.type(screen.getByLabelText('Libellé opération *'), 'Recette bar');
    await u.type(screen.getByLabelText('Serveuse / Gérante *'), 'Mado');
    await u.type(screen.getByLabelText('Montant (FCFA) *'), '25000');
    await doubleClic(u);
    for (const b of screen.getAllByRole('button', { name: 'Enregistrer' })) expect(b).toBeDisabled();
    act(() => liberer());
    expect(await screen.findByText('Enregistrement créé avec succès.')).toBeInTheDocument();
    expect(ecrire).toHaveBeenCalledTimes(1);
    expect(await lireTable('caisse_maquis')).toHaveLength(1);
  });

  it('keeps a stored choice that is not among the options, visibly', async () => {
    await enregistrerFiche(
      'carte_boissons',
      { code_produit: 'PRD-1', designation: 'Ancien plat', categorie: 'Plats traditionnels', conditionnement: 'Assiette', quantite_stock: 2, seuil_alerte: 1, prix_unitaire: 3000, date_maj: '29/11/2026', statut: 'Retiré' },
      'gerante',
    );
    const u = userEvent.setup({ delay: null });
    monter(m('module1'));
    await attendreListe();
    await u.click(screen.getByRole('button', { name: 'Modifier' }));
    const statut = screen.getByLabelText('Disponibilité *') as HTMLSelectElement;
    expect(statut.selectedOptions[0].textContent).toBe('Retiré');
    await u.click(screen.getByRole('button', { name: 'Mettre à jour' }));
    await screen.findByText('Modifications enregistrées.');
    expect((await lireTable('carte_boissons'))[0].statut).toBe('Retiré');
  });

  it("drops a field's error as soon as its value changes", async () => {
    const u = userEvent.setup({ delay: null });
    monter(m('module1'));
    await attendreListe();
    await u.click(screen.getByRole('button', { name: 'Créer le premier élément' }));
    await u.clear(screen.getByLabelText('Date mise à jour *'));
    await u.click(screen.getByRole('button', { name: 'Enregistrer' }));
    const date = screen.getByLabelText('Date mise à jour *');
    expect(date).toHaveAccessibleDescription(/obligatoire/);
    expect(screen.getByLabelText('Plat ou boisson *')).toHaveAccessibleDescription(/obligatoire/);
    await u.type(date, '13122026');
    expect(date).toHaveValue('13/12/2026');
    expect(date).not.toHaveAccessibleDescription(/obligatoire/);
    // Other fields keep theirs until they change.
    expect(screen.getByLabelText('Plat ou boisson *')).toHaveAccessibleDescription(/obligatoire/);
  });

  it('goes back to its list when the register is opened again from a menu', async () => {
    const u = userEvent.setup({ delay: null });
    const { vue, props, onDirtyChange } = monter(m('module5'), {});
    await attendreListe();
    await u.click(screen.getByRole('button', { name: 'Créer le premier élément' }));
    await u.type(screen.getByLabelText('Libellé opération *'), 'Recette bar');
    expect(onDirtyChange).toHaveBeenLastCalledWith(true);
    vue.rerender(<EcranModule {...props} ouverture={2} />);
    await attendreListe();
    expect(screen.queryByLabelText('Libellé opération *')).toBeNull();
    expect(onDirtyChange).toHaveBeenLastCalledWith(false);
    // The next change is reported again, so the shell's guard is back on.
    await u.click(screen.getByRole('button', { name: 'Créer le premier élément' }));
    await u.type(screen.getByLabelText('Libellé opération *'), ' encore');
    expect(onDirtyChange).toHaveBeenLastCalledWith(true);
  });

  it('turns an edited sample into an ordinary record', async () => {
    await genererExemples('gerante');
    const u = userEvent.setup({ delay: null });
    monter(m('module3'));
    await attendreListe();
    expect(screen.getByText('3 éléments (exemples)')).toBeInTheDocument();
    const ligne = screen.getByRole('checkbox', { name: 'Sélectionner HAB-KPR-003' }).closest('tr')!;
    await u.click(within(ligne).getByRole('button', { name: 'Modifier' }));
    expect(screen.getByRole('heading', { name: 'Modifier — Client habitué' })).toBeInTheDocument();
    await u.click(screen.getByRole('button', { name: 'Mettre à jour' }));
    expect(await screen.findByText('Modifications enregistrées.')).toBeInTheDocument();
    const fiche = (await lireTable('clients_habitues')).find((f) => f.id === 'ex-module3-3')!;
    expect(fiche).toMatchObject({ est_exemple: false, version_enregistrement: 2 });
    await waitFor(() => expect(screen.getByText('3 éléments')).toBeInTheDocument());
  });

  it("shows a regular's tab from the bills, and an edit writes back only what was typed", async () => {
    await enregistrerFiche('clients_habitues', { code_client: 'CLI-1', nom_complet: 'Essomba', telephone: '06', preference: 'Bière', date_visite: '28/11/2026', plafond_ardoise: 10000, montant_attendu: 1000, montant_verse: 0, statut: 'À jour' }, 'gerante');
    await enregistrerFiche('tables_additions', { numero_ticket: 'TAB-1', client_nom: 'essomba', quantite: 2, prix_unitaire: 1400, montant_verse: 0, mode_reglement: 'Ardoise habitué', statut: 'Ardoise' }, 'gerante');
    const u = userEvent.setup({ delay: null });
    monter(m('module3'));
    await attendreListe();
    const ligne = screen.getByRole('checkbox', { name: 'Sélectionner CLI-1' }).closest('tr')!;
    // 1 000 typed before, 2 800 on the tab.
    expect(ligne).toHaveTextContent(/3\s800\sFCFA3\s800\sFCFA/);
    await u.click(within(ligne).getByRole('button', { name: 'Modifier' }));
    const consomme = screen.getByLabelText(/^Total consommé/);
    expect(consomme).toHaveValue(montant(3800));
    expect(consomme).toHaveAttribute('readonly');
    await u.clear(screen.getByLabelText(/^Téléphone/));
    await u.type(screen.getByLabelText(/^Téléphone/), '06 600');
    await u.click(screen.getByRole('button', { name: 'Mettre à jour' }));
    expect(await screen.findByText('Modifications enregistrées.')).toBeInTheDocument();
    const [stockee] = await lireTable('clients_habitues');
    expect(stockee).toMatchObject({ telephone: '06 600', montant_attendu: 1000, montant_verse: 0, reste_a_payer: 1000, version_enregistrement: 2 });
    await waitFor(() => expect(screen.getByRole('checkbox', { name: 'Sélectionner CLI-1' }).closest('tr')).toHaveTextContent(/3\s800\sFCFA3\s800\sFCFA/));
  });

  it('shows the stock left after the sales; a price edit keeps the last count, a typed stock is a new one', async () => {
    await enregistrerFiche('carte_boissons', { code_produit: 'PRD-1', designation: 'Castel', categorie: 'Bières locales', conditionnement: 'Bouteille 65 cl', quantite_stock: 3, seuil_alerte: 1, prix_unitaire: 1000, date_maj: '01/12/2026', statut: 'Disponible' }, 'gerante');
    await enregistrerFiche('tables_additions', { numero_ticket: 'TAB-1', code_produit: 'castel', quantite: 5, prix_unitaire: 1000, montant_verse: 5000, statut: 'Payé' }, 'gerante');
    const u = userEvent.setup({ delay: null });
    monter(m('module1'));
    await attendreListe();
    const ligne = () => screen.getByRole('checkbox', { name: 'Sélectionner PRD-1' }).closest('tr')!;
    // 3 counted, 5 sold: 2 short, in red.
    expect(within(ligne()).getByText('-2')).toHaveClass('velmor-negatif');
    await u.click(within(ligne()).getByRole('button', { name: 'Modifier' }));
    expect(screen.getByLabelText(/^Stock disponible/)).not.toHaveAttribute('readonly');
    await u.clear(screen.getByLabelText(/^Prix de vente/));
    await u.type(screen.getByLabelText(/^Prix de vente/), '1100');
    await u.click(screen.getByRole('button', { name: 'Mettre à jour' }));
    expect(await screen.findByText('Modifications enregistrées.')).toBeInTheDocument();
    expect((await lireTable('carte_boissons'))[0]).toMatchObject({ quantite_stock: 3, prix_unitaire: 1100 });
    await waitFor(() => expect(within(ligne()).getByText('-2')).toBeInTheDocument());

    await u.click(within(ligne()).getByRole('button', { name: 'Modifier' }));
    await u.clear(screen.getByLabelText(/^Stock disponible/));
    await u.type(screen.getByLabelText(/^Stock disponible/), '4');
    await u.click(screen.getByRole('button', { name: 'Mettre à jour' }));
    expect(await screen.findByText('Modifications enregistrées.')).toBeInTheDocument();
    expect((await lireTable('carte_boissons'))[0]).toMatchObject({ quantite_stock: 4, stock_attendu: -2 });
    await waitFor(() => expect(ligne()).toHaveTextContent(/Castel.*Bières locales4/));
  });

  it('writes practice records apart and offers practice from a new form', async () => {
    await enregistrerFiche('carte_boissons', { designation: 'Réel' }, 'gerante');
    const u = userEvent.setup({ delay: null });
    const { onFormationDemandee, vue, props } = monter(m('module1'));
    await attendreListe();
    await u.click(screen.getByRole('button', { name: 'Ajouter Plat / Boisson' }));
    await u.click(screen.getByRole('button', { name: "S'entraîner sur ce formulaire" }));
    expect(onFormationDemandee).toHaveBeenCalledWith('module1');
    vue.rerender(<EcranModule {...props} formation />);
    await attendreListe();
    expect(screen.getByText('Aucun élément enregistré dans Carte, plats et boissons.')).toBeInTheDocument();
  });
});

describe('CSV import screen', () => {
  const fichierCp1252 = (texte: string) =>
    new File([Uint8Array.from([...texte].map((ch) => ch.charCodeAt(0)))], 'carte.csv', { type: 'text/csv' });

  it('refuses a row whose code exists by default, updates it when chosen, and reads a Windows-1252 file', async () => {
    await enregistrerFiche('carte_boissons', { code_produit: 'PRD-2026-0001', designation: 'Jus', categorie: 'Sucreries & Jus', conditionnement: 'Carafe / Verre',
      quantite_stock: 5, seuil_alerte: 1, prix_unitaire: 800, date_maj: '01/12/2026', statut: 'Disponible' }, 'gerante');
    const u = userEvent.setup({ delay: null });
    monter(m('module1'));
    await attendreListe();
    const texte = 'Code article;Plat ou boisson;Prix de vente\r\nPRD-2026-0001;Jus de foléré;1 200 FCFA';
    const fichier = screen.getByTestId('fichier-csv');
    fireEvent.change(fichier, { target: { files: [fichierCp1252(texte)] } });
    expect(
      await screen.findByText('0 ligne(s) importée(s) depuis le fichier CSV. 1 ligne(s) refusée(s) : ligne 2 : Le code « PRD-2026-0001 » existe déjà.'),
    ).toBeInTheDocument();

    await u.click(screen.getByRole('button', { name: 'Importer CSV' }));
    const dialogue = screen.getByRole('dialog', { name: 'Importer un fichier CSV' });
    expect(within(dialogue).getByRole('radio', { name: 'Refuser la ligne' })).toBeChecked();
    await u.click(within(dialogue).getByRole('radio', { name: 'Mettre à jour la fiche existante' }));
    const clic = vi.spyOn(fichier, 'click');
    await u.click(within(dialogue).getByRole('button', { name: 'Choisir le fichier CSV' }));
    expect(clic).toHaveBeenCalled();
    expect(screen.queryByRole('dialog')).toBeNull();
    fireEvent.change(fichier, { target: { files: [fichierCp1252(texte)] } });
    expect(await screen.findByText('1 ligne(s) importée(s) depuis le fichier CSV, dont 1 fiche(s) mise(s) à jour.')).toBeInTheDocument();
    const [article] = await lireTable('carte_boissons');
    expect(article).toMatchObject({ code_produit: 'PRD-2026-0001', designation: 'Jus de foléré', prix_unitaire: 1200, quantite_stock: 5 });
    expect(await lireTable('carte_boissons')).toHaveLength(1);
  });
});

describe('rights', () => {
  it('a reader sees neither "+" nor "Modifier"', async () => {
    await genererExemples('gerante');
    monter(m('module1'), { role: 'lecteur' });
    await attendreListe();
    expect(screen.getByText('4 éléments (exemples) · Lecture seule')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Ajouter Plat / Boisson' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Modifier' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Importer CSV' })).toBeNull();
    await userEvent.click(screen.getAllByRole('button', { name: 'Ouvrir' })[0]);
    expect(screen.queryByRole('button', { name: 'Modifier' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Supprimer' })).toBeNull();
  });
});

describe("a sheet action from the register's checks", () => {
  // Stands for the payment: it writes the record and hands it back with a message. The till's
  // register derives nothing, so the sheet shows the record handed back.
  function DialogueEssai({ fiche, utilisateur, onFait }: DialogueActionFiche) {
    return (
      <div role="dialog" aria-label="Action d'essai">
        <button type="button" onClick={() => onFait({ ...fiche, designation: `${fiche.designation} (${utilisateur})` }, 'Action faite.')}>
          Valider
        </button>
      </div>
    );
  }
  const controles: ControlesModule = {
    actionFiche: { libelle: (f) => (f.designation === 'Cacahuètes' ? undefined : 'Action d’essai'), Dialogue: DialogueEssai },
  };

  it.each([
    ['offered to a writer on a record it names', 'proprietaire', 'Poulet DG', true],
    ['not offered on a record it does not name', 'proprietaire', 'Cacahuètes', false],
    ['not offered to a reader', 'lecteur', 'Poulet DG', false],
  ])('is %s', async (_nom, role, designation, offerte) => {
    await enregistrerFiche('caisse_maquis', { designation, montant_mvt: 500 }, 'gerante');
    monter(m('module5'), { role, controles });
    await attendreListe();
    await userEvent.click(screen.getByRole('button', { name: 'Ouvrir' }));
    expect(screen.queryByRole('button', { name: 'Action d’essai' }) !== null).toBe(offerte);
  });

  it('shows the record its dialog hands back, with its message', async () => {
    await enregistrerFiche('caisse_maquis', { designation: 'Poulet DG', montant_mvt: 500 }, 'gerante');
    monter(m('module5'), { controles });
    await attendreListe();
    await userEvent.click(screen.getByRole('button', { name: 'Ouvrir' }));
    await userEvent.click(screen.getByRole('button', { name: 'Action d’essai' }));
    await userEvent.click(within(screen.getByRole('dialog', { name: "Action d'essai" })).getByRole('button', { name: 'Valider' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByRole('status')).toHaveTextContent('Action faite.');
    expect(screen.getByText('Poulet DG (gerante)')).toBeInTheDocument();
  });

  it("acts under the person's name as the records show it, so her settlements join her bills in the hand-over", async () => {
    await enregistrerFiche('caisse_maquis', { designation: 'Poulet DG', montant_mvt: 500 }, 'gerante');
    monter(m('module5'), { controles, auteur: 'Grâce Mabiala' });
    await attendreListe();
    await userEvent.click(screen.getByRole('button', { name: 'Ouvrir' }));
    await userEvent.click(screen.getByRole('button', { name: 'Action d’essai' }));
    await userEvent.click(within(screen.getByRole('dialog', { name: "Action d'essai" })).getByRole('button', { name: 'Valider' }));
    expect(screen.getByText('Poulet DG (Grâce Mabiala)')).toBeInTheDocument();
  });
});

describe('list', () => {
  it('shows beside its date the evening a bill made after midnight counts in', async () => {
    const apresMinuit = new Date(2026, 11, 14, 0, 20).toISOString();
    await db.module('tables_additions').bulkPut([
      { id: 'b1', op_uuid: 'o1', version_enregistrement: 1, cree_le: apresMinuit, modifie_le: apresMinuit, est_exemple: false, est_formation: false,
        numero_ticket: 'TAB-2026-0020', date_vente: '14/12/2026', numero_table: 'Table 3 — Cabaret', quantite: 1, prix_unitaire: 1000, montant_verse: 1000, statut: 'Payé' },
    ]);
    monter(m('module2'));
    await attendreListe();
    expect(screen.getByText('14/12/2026 (soirée du 13/12/2026)')).toBeInTheDocument();
  });

  it('deletes hidden selected records too', async () => {
    await genererExemples('gerante');
    const u = userEvent.setup({ delay: null });
    const { onDonneesChangees } = monter(m('module2'));
    await attendreListe();
    await u.click(screen.getByRole('checkbox', { name: 'Tout sélectionner' }));
    await u.selectOptions(screen.getByRole('combobox', { name: 'Filtrer par statut' }), 'Ardoise');
    expect(screen.getAllByRole('checkbox', { name: /^Sélectionner ADD/ })).toHaveLength(1);
    await u.click(screen.getByRole('button', { name: 'Supprimer (3)' }));
    const d = screen.getByRole('dialog', { name: 'Confirmer la suppression' });
    expect(d).toHaveTextContent('Voulez-vous supprimer définitivement 3 élément(s) sélectionné(s) ?');
    await u.click(within(d).getByRole('button', { name: 'Confirmer la suppression' }));
    expect(await screen.findByText('3 élément(s) supprimé(s) définitivement.')).toBeInTheDocument();
    expect(await lireTable('tables_additions')).toEqual([]);
    expect(onDonneesChangees).toHaveBeenCalled();
  });

  it('reports a failed deletion and keeps the records and the selection', async () => {
    await genererExemples('gerante');
    const magasin = cheminMagasin('gerante', false);
    const chemin: CheminEcriture = { ...magasin, supprimer: async () => { throw new Error('disque plein'); } };
    const u = userEvent.setup({ delay: null });
    monter(m('module4'), { chemin });
    await attendreListe();
    await u.click(screen.getByRole('checkbox', { name: 'Sélectionner APP-KPR-201' }));
    await u.click(screen.getByRole('button', { name: 'Supprimer (1)' }));
    await u.click(screen.getByRole('button', { name: 'Confirmer la suppression' }));
    expect(await screen.findByText('Suppression impossible : disque plein')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Supprimer (1)' })).toBeInTheDocument();
    expect(await lireTable('appro_casiers')).toHaveLength(3);
  });

  it('remembers search, filter and sort while the page lives', async () => {
    await genererExemples('gerante');
    const u = userEvent.setup({ delay: null });
    monter(m('module1'));
    await attendreListe();
    await u.type(screen.getByRole('searchbox', { name: 'Rechercher dans Carte, plats et boissons' }), 'bière');
    await u.click(screen.getByRole('button', { name: /^Plat ou boisson/ }));
    expect(screen.getByText('1 élément (exemples)')).toBeInTheDocument();
    cleanup();
    monter(m('module1'));
    await attendreListe();
    expect(screen.getByRole('searchbox')).toHaveValue('bière');
    expect(screen.getByRole('button', { name: 'Plat ou boisson [A-Z]' })).toBeInTheDocument();
    await u.clear(screen.getByRole('searchbox'));
    await u.type(screen.getByRole('searchbox'), 'introuvable');
    await u.click(screen.getByRole('button', { name: 'Effacer les filtres' }));
    expect(screen.getByText('4 éléments (exemples)')).toBeInTheDocument();
  });

  it('closes a dialog, then leaves the form, on the back event', async () => {
    await genererExemples('gerante');
    const u = userEvent.setup({ delay: null });
    const { onSousVueChange } = monter(m('module1'));
    await attendreListe();
    await u.click(screen.getAllByRole('button', { name: 'Ouvrir' })[0]);
    expect(onSousVueChange).toHaveBeenLastCalledWith('fiche');
    await u.click(screen.getByRole('button', { name: 'Supprimer' }));
    const retour = () => {
      const e = new Event('velmor-back-module', { cancelable: true });
      act(() => void window.dispatchEvent(e));
      return e.defaultPrevented;
    };
    expect(retour()).toBe(true);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(retour()).toBe(true);
    expect(onSousVueChange).toHaveBeenLastCalledWith('liste');
    expect(retour()).toBe(false);
  });
});

describe('phone', () => {
  it('shows a bill by its table and client with its total, and names the bill in its sheet and deletion', async () => {
    largeur(390);
    await genererExemples('gerante');
    const u = userEvent.setup({ delay: null });
    monter(m('module2'));
    await attendreListe();
    const entetes = screen.getAllByRole('columnheader').map((th) => th.textContent);
    expect(entetes).toEqual(['', 'Réf.', 'Total', '⋮']);
    expect(screen.getByRole('row', { name: /Table 4 · M\. Armel Nkounkou/ })).toHaveTextContent('ADD-…-102 · 28/11/2026');
    expect(screen.getByText('Total (3)').parentElement!.textContent).toContain(montant(37500));
    expect(screen.queryByRole('button', { name: 'CSV' })).toBeNull();
    await u.click(screen.getByRole('button', { name: 'Outils ▾' }));
    expect(screen.getByRole('button', { name: 'CSV' })).toBeEnabled();

    await u.click(screen.getByRole('button', { name: 'Actions pour Addition ADD-…-102 · Table 4' }));
    const feuille = screen.getByRole('dialog', { name: 'Addition ADD-…-102 · Table 4' });
    await u.click(within(feuille).getByRole('button', { name: 'Supprimer' }));
    expect(screen.getByRole('dialog', { name: 'Confirmer la suppression' })).toHaveTextContent(
      'supprimer définitivement Addition ADD-…-102 · Table 4 ?',
    );
    await u.click(screen.getByRole('button', { name: 'Confirmer la suppression' }));
    await waitFor(() => expect(screen.getByText('Total (2)')).toBeInTheDocument());
  });

  it('asks a quick bill first and opens the folded details when one of them stops the save', async () => {
    largeur(390);
    await genererExemples('gerante');
    const u = userEvent.setup({ delay: null });
    monter(m('module2'), { auteur: 'Grâce' });
    await attendreListe();
    await u.click(screen.getByRole('button', { name: 'Ajouter Addition table' }));
    const plus = screen.getByRole('button', { name: 'Plus de détails' });
    expect(plus).toHaveAttribute('aria-expanded', 'false');
    expect(screen.queryByLabelText('Serveuse / Bar *')).toBeNull();
    await u.type(screen.getByLabelText('Client / Habitué *'), 'Famille Mboko');
    await u.type(screen.getByLabelText('Article principal *'), 'Plat inconnu');
    await u.type(screen.getByLabelText('Quantité servie *'), '2');
    await u.type(screen.getByLabelText('Montant encaissé (FCFA) *'), '0');
    await u.click(screen.getByRole('button', { name: 'Enregistrer' }));
    // No article of that name: no price was copied, and the folded price field says so.
    expect(plus).toHaveAttribute('aria-expanded', 'true');
    expect(screen.getByText('Le champ « Prix unitaire » est obligatoire.')).toBeInTheDocument();
    expect(screen.getByLabelText('Serveuse / Bar *')).toHaveValue('Grâce');
  });
});

describe('document tools', () => {
  it('alignment mode: a header click targets its column, a choice is remembered, Compact without target counts once', async () => {
    await genererExemples('gerante');
    monter(moduleParId('module1')!);
    await attendreListe();
    await userEvent.click(screen.getByRole('button', { name: 'Alignement' }));
    const barre = screen.getByRole('toolbar', { name: 'Alignement et espacement des cellules du tableau' });
    expect(within(barre).getByText('Ligne 1 · Code article')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Plat ou boisson' }));
    expect(within(barre).getByText('En-tête · Plat ou boisson')).toBeInTheDocument();
    await userEvent.click(within(barre).getByRole('button', { name: 'Colonne' }));
    await userEvent.click(within(barre).getByRole('button', { name: 'Droite' }));
    expect(screen.getByRole('button', { name: 'Alignement (1)' })).toBeInTheDocument();
    expect(screen.getByRole('columnheader', { name: 'Plat ou boisson' })).toHaveStyle({ textAlign: 'right' });
    expect(JSON.parse(localStorage.getItem('velmor-table-align-v1')!).module1.colonnes).toEqual({ designation: { h: 'right' } });
    await userEvent.click(within(barre).getByRole('button', { name: 'Réinitialiser' }));
    expect(screen.getByRole('button', { name: 'Alignement' })).toBeInTheDocument();
  });

  it('the phone action sheet previews the record as a sheet document', async () => {
    largeur(390);
    await genererExemples('gerante');
    monter(moduleParId('module1')!);
    await attendreListe();
    await userEvent.click(screen.getAllByRole('button', { name: /^Actions pour / })[0]);
    await userEvent.click(screen.getByRole('button', { name: 'Consulter / PDF A4 interne' }));
    const apercu = screen.getByRole('dialog', { name: 'Visualiseur PDF A4 : Plat / Boisson' });
    expect(within(apercu).getAllByText('Rubrique').length).toBeGreaterThan(0);
    await userEvent.click(within(apercu).getByRole('button', { name: 'Fermer le visualiseur documentaire' }));
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('switching registers in the same screen', () => {
  const recherche = (id: string) => screen.getByRole('searchbox', { name: `Rechercher dans ${m(id).nom}` });
  const entete = (libelle: RegExp) => screen.getByRole('button', { name: libelle });
  type U = ReturnType<typeof userEvent.setup>;
  it.each([
    {
      cas: 'a search stays with its register',
      depart: 'module3',
      agir: (u: U) => u.type(recherche('module3'), 'mbemba'),
      arrivee: 'module4',
      verifier: () => expect(recherche('module4')).toHaveValue(''),
      auRetour: () => expect(recherche('module3')).toHaveValue('mbemba'),
    },
    {
      cas: 'the first visit gets the default sort',
      depart: 'module1',
      agir: async () => undefined,
      arrivee: 'module2',
      verifier: () => expect(entete(/^Date service/)).toHaveTextContent('Date service [Z-A]'),
      auRetour: () => expect(entete(/^Code article/)).toHaveTextContent('Code article [A-Z]'),
    },
    {
      cas: 'a sort stays with its register',
      depart: 'module2',
      agir: (u: U) => u.click(entete(/^Client/)),
      arrivee: 'module3',
      verifier: () => expect(entete(/^Dernière visite/)).toHaveTextContent('Dernière visite [Z-A]'),
      auRetour: () => expect(entete(/^Client/)).toHaveTextContent('[A-Z]'),
    },
    {
      cas: 'a status filter stays with its register',
      depart: 'module2',
      agir: (u: U) => u.selectOptions(screen.getByRole('combobox', { name: 'Filtrer par statut' }), 'Ardoise'),
      arrivee: 'module4',
      verifier: () => expect(screen.getByRole('combobox', { name: 'Filtrer par statut' })).toHaveValue('TOUS'),
      auRetour: () => expect(screen.getByRole('combobox', { name: 'Filtrer par statut' })).toHaveValue('Ardoise'),
    },
  ])('$cas', async ({ depart, agir, arrivee, verifier, auRetour }) => {
    await genererExemples('gerante');
    const u = userEvent.setup({ delay: null });
    const { vue, props } = monter(m(depart));
    await attendreListe();
    await agir(u);
    vue.rerender(<EcranModule {...props} module={m(arrivee)} />);
    await attendreListe();
    verifier();
    expect(screen.queryByText('Aucun résultat')).toBeNull();
    vue.rerender(<EcranModule {...props} module={m(depart)} />);
    await attendreListe();
    auRetour();
  });
});
