import { cleanup, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { CheminEcriture } from '../engine/ecriture';
import type { Valeurs } from '../engine/modele';
import { ADDITIONS, CAISSE, COUPURE_DEFAUT, HABITUES } from '../rapports/soiree';
import { actionEncaissement } from './DialogueEncaissement';

afterEach(cleanup);

const chemin = (ecrireEnsemble?: CheminEcriture['ecrireEnsemble'], tables: Record<string, Valeurs[]> = {}): CheminEcriture => ({
  lire: async (t) => tables[t] ?? [],
  ecrire: async () => ({ ok: true }),
  supprimer: async () => ({ ok: true, n: 0 }),
  ecrireEnsemble,
});
const habitue: Valeurs = { id: 'h1', code_client: 'CLI-1', nom_complet: 'Tonton', montant_attendu: 20000, montant_verse: 15000, version_enregistrement: 3 };
const addition = (verse: number): Valeurs => ({ id: 'a1', numero_ticket: 'TAB-1', quantite: 2, prix_unitaire: 6000, montant_verse: verse, statut: 'Ardoise' });

describe('the sheet action that takes money in later', () => {
  const ensemble = chemin(async (e) => e.map((x) => x.valeurs));
  it.each([
    ['a regular, even with nothing due', HABITUES, { ...habitue, montant_verse: 20000 }, ensemble, 'Encaisser un règlement'],
    ['a bill with a rest', ADDITIONS, addition(7000), ensemble, 'Encaisser le reste'],
    ['a bill fully paid', ADDITIONS, addition(12000), ensemble, undefined],
    ['a path that cannot write both records together', HABITUES, habitue, chemin(), undefined],
  ])('is offered on %s', (_nom, module, fiche, c, libelle) => {
    expect(actionEncaissement(module, 'FCFA', COUPURE_DEFAUT).libelle(fiche, c)).toBe(libelle);
  });
});

describe('the payment dialog', () => {
  async function ouvrir(ecrireEnsemble: CheminEcriture['ecrireEnsemble'], fiche = addition(7000), tables: Record<string, Valeurs[]> = {}) {
    const { Dialogue } = actionEncaissement(ADDITIONS, 'FCFA', COUPURE_DEFAUT);
    const onFait = vi.fn();
    const onFermer = vi.fn();
    render(<Dialogue fiche={fiche} chemin={chemin(ecrireEnsemble, tables)} utilisateur="awa" onFermer={onFermer} onFait={onFait} />);
    // What is owed is read first, then proposed.
    await screen.findByText("Reste de l'addition");
    return { onFait, onFermer, dialogue: screen.getByRole('dialog', { name: 'Encaisser le reste' }) };
  }

  it('refuses an amount above the rest or not whole, without writing', async () => {
    const ecrire = vi.fn(async () => []);
    await ouvrir(ecrire);
    const montant = screen.getByLabelText('Montant (FCFA)');
    expect(montant).toHaveValue('5000');
    for (const [saisi, erreur] of [
      ['6000', /^Le montant dépasse le reste à payer \(5\s000 FCFA\)\.$/],
      ['abc', /^Saisissez un montant entier supérieur à zéro\.$/],
    ]) {
      await userEvent.clear(montant);
      await userEvent.type(montant, `${saisi}{Enter}`);
      expect(screen.getByRole('alert')).toHaveTextContent(erreur);
    }
    expect(ecrire).not.toHaveBeenCalled();
  });

  it('writes the bill and its till entry together, then hands the written bill back', async () => {
    const ecrire = vi.fn(async (e: readonly { table: string; valeurs: Valeurs }[]) => e.map((x) => ({ ...x.valeurs, ecrit: true })));
    const { onFait } = await ouvrir(ecrire);
    await userEvent.selectOptions(screen.getByLabelText('Mode paiement'), 'Wave');
    await userEvent.click(screen.getByRole('button', { name: 'Encaisser le reste' }));
    const [ecritures] = ecrire.mock.calls[0];
    expect(ecritures.map((x) => x.table)).toEqual([ADDITIONS.table, CAISSE.table]);
    expect(ecritures[1].valeurs).toMatchObject({ montant_mvt: 5000, mode_paiement: 'Wave', responsable: 'awa' });
    expect(onFait).toHaveBeenCalledWith(
      expect.objectContaining({ ecrit: true, montant_verse: 12000 }),
      'Règlement de 5\u00A0000 FCFA (Wave) encaissé et inscrit en caisse.',
    );
  });

  it('keeps the dialog open with the reason when the write fails', async () => {
    const { onFait } = await ouvrir(async () => Promise.reject(new Error('Version modifiée entre-temps.')));
    await userEvent.click(screen.getByRole('button', { name: 'Encaisser le reste' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Encaissement impossible : Version modifiée entre-temps.');
    expect(onFait).not.toHaveBeenCalled();
    expect(screen.getByRole('button', { name: 'Encaisser le reste' })).toBeEnabled();
  });

  it("names the bill's regular with his balance, and keeps more than the rest only as an advance", async () => {
    const ecrire = vi.fn(async (e: readonly { table: string; valeurs: Valeurs }[]) => e.map((x) => x.valeurs));
    const bill = { ...addition(0), client_nom: 'tonton', mode_reglement: 'Ardoise habitué' };
    const { dialogue } = await ouvrir(ecrire, bill, { [HABITUES.table]: [habitue], [ADDITIONS.table]: [bill] });
    const du = dialogue.querySelector('dl')!;
    // 20 000 typed on the regular, 5 000 paid back, and this 12 000 bill on his tab.
    expect(du).toHaveTextContent(/HabituéTontonArdoise due17\s000 FCFAReste de l'addition12\s000 FCFA/);
    const montant = screen.getByLabelText('Montant (FCFA)');
    expect(montant).toHaveValue('12000');
    await userEvent.clear(montant);
    await userEvent.type(montant, '15000{Enter}');
    expect(screen.getByRole('alert')).toHaveTextContent(/^Le montant dépasse ce que doit Tonton \(12\s000 FCFA\)\. Cochez « Avance »/);
    expect(ecrire).not.toHaveBeenCalled();
    await userEvent.click(screen.getByRole('checkbox', { name: 'Avance : le surplus reste au crédit de Tonton' }));
    await userEvent.click(screen.getByRole('button', { name: 'Encaisser le reste' }));
    const [ecritures] = ecrire.mock.calls[0];
    expect(ecritures.map((x) => [x.table, x.valeurs.montant_verse ?? x.valeurs.montant_mvt])).toEqual([
      [ADDITIONS.table, 12000], [CAISSE.table, 12000], [HABITUES.table, 18000], [CAISSE.table, 3000],
    ]);
  });
});

describe("a regular's payment far above what is due", () => {
  it('is written only once confirmed, and a paste replaces the amount proposed', async () => {
    const ecrire = vi.fn(async (e: readonly { table: string; valeurs: Valeurs }[]) => e.map((x) => x.valeurs));
    const { Dialogue } = actionEncaissement(HABITUES, 'FCFA', COUPURE_DEFAUT);
    const onFait = vi.fn();
    render(<Dialogue fiche={habitue} chemin={chemin(ecrire)} utilisateur="awa" onFermer={vi.fn()} onFait={onFait} />);
    const montant = screen.getByLabelText('Montant (FCFA)');
    await waitFor(() => expect(montant).toHaveValue('5000'));
    await userEvent.click(montant);
    await userEvent.paste('60000');
    expect(montant).toHaveValue('60000');
    // Above what is owed: only as an advance, and then the doubt is asked.
    await userEvent.click(screen.getByRole('checkbox', { name: /^Avance/ }));
    await userEvent.click(screen.getByRole('button', { name: 'Encaisser un règlement' }));
    expect(screen.getByRole('alert')).toHaveTextContent(/^« Montant » \(60\s000 FCFA\) dépasse 10 fois « Reste dû » \(5\s000 FCFA\)\. Confirmez-vous ce montant \?$/);
    expect(ecrire).not.toHaveBeenCalled();
    await userEvent.click(screen.getByRole('button', { name: "Confirmer l'encaissement" }));
    expect(ecrire).toHaveBeenCalledTimes(1);
    expect(onFait).toHaveBeenCalledWith(expect.anything(), 'Règlement de 60\u00A0000 FCFA (Espèces) encaissé et inscrit en caisse.');
  });
});
