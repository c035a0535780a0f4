import { beforeEach, describe, expect, it, vi } from 'vitest';
import { db, lireTable } from '../store/base';
import { enregistrerFiche, enregistrerFiches } from '../store/fiches';
import { cheminMagasin, MESSAGE_FICHE_MODIFIEE } from '../store/cheminMagasin';
import { baseVide } from '../test/store';
import type { Valeurs } from '../engine/modele';
import { nombre } from '../engine/valeurs';
import { ficheStockee, valeursAEcrire } from '../engine/derives';
import { avertissementRenommage, controlesRegistre, messagePlafond, notesAddition, questionAddition } from './controles';
import { ecrituresReglement, erreurMontantReglement, reglementPropose, situationReglement } from './reglements';
import { ADDITIONS, ardoisesEnCours, CAISSE, encaissementsDuSoir, HABITUES, habituesAvecArdoises } from '../rapports/soiree';

beforeEach(baseVide);

const HIER = '12/12/2026';
const CE_SOIR = '13/12/2026';
const lire = async () => ({ [ADDITIONS.table]: await lireTable(ADDITIONS.table), [CAISSE.table]: await lireTable(CAISSE.table) });
const journal = async () => (await db.journal.orderBy('horodatage').toArray()).map((e) => `${e.action} ${e.cible.split(':')[0]}`);

const maintenant = new Date(2026, 11, 13, 23, 15);
const donnees = (montant: number, mode = 'Espèces', avance = false) => ({ montant, mode, avance, responsable: 'awa', soiree: CE_SOIR, maintenant });
const registres = async () => ({
  [ADDITIONS.table]: await lireTable(ADDITIONS.table),
  [HABITUES.table]: await lireTable(HABITUES.table),
  [CAISSE.table]: await lireTable(CAISSE.table),
});
/** The settlement of a record as the dialog reads it, from the store now. */
const situation = async (module: typeof ADDITIONS, fiche: Valeurs) => situationReglement(module, fiche, await registres())!;
const ecrireEnsemble = (e: Parameters<typeof ecrituresReglement>[0], montant: number, avance = false) =>
  cheminMagasin('awa', false).ecrireEnsemble!(ecrituresReglement(e, donnees(montant, 'Espèces', avance)));
const encaisser = async (module: typeof ADDITIONS, fiche: Valeurs, montant: number, avance = false) =>
  ecrireEnsemble(await situation(module, fiche), montant, avance);
const soldes = async () => Object.fromEntries(habituesAvecArdoises(await registres()).map((h) => [h.nom_complet, [h.montant_attendu, h.montant_verse, h.reste_a_payer]]));

describe('settling a rest or a tab', () => {
  it("counts an older bill's rest tonight and leaves that evening as it was", async () => {
    const bill = await enregistrerFiche(ADDITIONS.table, {
      numero_ticket: 'TAB-7', date_vente: HIER, client_nom: 'Armel', quantite: 2, prix_unitaire: 6000,
      montant_total: 12000, montant_verse: 7000, reste_a_payer: 5000, mode_reglement: 'Espèces', statut: 'Ardoise',
    }, 'gerante');
    const r = await situation(ADDITIONS, bill);
    expect(r).toMatchObject({ libelle: 'Encaisser le reste', du: 5000, resteAddition: 5000, habitue: undefined });
    expect(r.modes).not.toContain('Ardoise habitué');
    // No regular named: nothing to keep an advance on.
    expect(erreurMontantReglement(r, 6000, true, 'FCFA')).toBe('Le montant dépasse le reste à payer (5\u00A0000 FCFA).');
    expect(erreurMontantReglement(r, 0, false, 'FCFA')).not.toBe('');

    await enregistrerFiches(ecrituresReglement(r, donnees(5000, 'Wave')), 'gerante');
    const [regle] = await lireTable(ADDITIONS.table);
    expect(regle).toMatchObject({ montant_verse: 12000, reste_a_payer: 0, statut: 'Payé', version_enregistrement: 2 });
    expect(reglementPropose(ADDITIONS, regle)).toBeUndefined();
    const [entree] = await lireTable(CAISSE.table);
    expect(entree).toMatchObject({ reference_mvt: 'REG-TAB-7/2315', date_mvt: CE_SOIR, type_mouvement: 'Entrée', mode_paiement: 'Wave', montant_mvt: 5000 });

    const r2 = await lire();
    expect(encaissementsDuSoir(r2, HIER).total).toBe(7000);
    expect(encaissementsDuSoir(r2, CE_SOIR).parMode.find((l) => l.mode === 'Wave')?.montant).toBe(5000);
    expect(await journal()).toEqual([`CREATION ${ADDITIONS.table}`, `MODIFICATION ${ADDITIONS.table}`, `CREATION ${CAISSE.table}`]);
  });

  it("settles a regular's opening balance with its till entry, or writes neither", async () => {
    const h = await enregistrerFiche(HABITUES.table, {
      code_client: 'CLI-1', nom_complet: 'Tonton', montant_attendu: 20000, montant_verse: 5000, statut: 'Ardoise en cours',
    }, 'gerante');
    const ecritures = ecrituresReglement(await situation(HABITUES, h), donnees(15000));

    // The second journal entry (the till entry's) fails: the regular must not keep the raise.
    const ajouter = db.journal.bulkAdd.bind(db.journal);
    let n = 0;
    const espion = vi.spyOn(db.journal, 'bulkAdd').mockImplementation(((...a: Parameters<typeof ajouter>) =>
      ++n === 2 ? Promise.reject(new Error('disque plein')) : ajouter(...a)) as never);
    await expect(enregistrerFiches(ecritures, 'awa')).rejects.toThrow();
    espion.mockRestore();
    expect((await lireTable(HABITUES.table))[0].montant_verse).toBe(5000);
    expect(await lireTable(CAISSE.table)).toEqual([]);

    await enregistrerFiches(ecritures, 'awa');
    expect((await lireTable(HABITUES.table))[0]).toMatchObject({ montant_verse: 20000, reste_a_payer: 0 });
    expect(habituesAvecArdoises(await registres())[0]).toMatchObject({ reste_a_payer: 0, statut: 'À jour' });
    expect(encaissementsDuSoir(await lire(), CE_SOIR)).toMatchObject({ total: 15000, nombrePaiements: 1 });
  });
});

describe('one debt: the tab bills and the regular', () => {
  // Two regulars on tabs: Essomba 2 800 (two beers), Awa 1 500; Essomba also owes 1 000 from before.
  async function soiree() {
    const [essomba] = await enregistrerFiches([
      { table: HABITUES.table, valeurs: { code_client: 'CLI-1', nom_complet: 'Essomba', plafond_ardoise: 10000, montant_attendu: 1000, montant_verse: 0, statut: 'À jour' } },
      { table: HABITUES.table, valeurs: { code_client: 'CLI-2', nom_complet: 'Awa Nguema', plafond_ardoise: 10000, statut: 'À jour' } },
      { table: ADDITIONS.table, valeurs: { numero_ticket: 'TAB-1', date_vente: HIER, client_nom: 'Essomba', quantite: 2, prix_unitaire: 1400, montant_verse: 0, mode_reglement: 'Ardoise habitué', statut: 'Ardoise' } },
      { table: ADDITIONS.table, valeurs: { numero_ticket: 'TAB-2', date_vente: CE_SOIR, client_nom: 'awa  nguema', quantite: 1, prix_unitaire: 1500, montant_verse: 0, mode_reglement: 'Ardoise habitué', statut: 'Ardoise' } },
      // Paid at the table: not on anyone's tab.
      { table: ADDITIONS.table, valeurs: { numero_ticket: 'TAB-3', date_vente: CE_SOIR, client_nom: 'Essomba', quantite: 1, prix_unitaire: 5000, montant_verse: 5000, mode_reglement: 'Espèces', statut: 'Payé' } },
    ], 'awa');
    const bill = (await lireTable(ADDITIONS.table)).find((a) => a.numero_ticket === 'TAB-1')!;
    return { essomba, bill };
  }

  it('derives each balance from the tab bills over the typed opening balance', async () => {
    await soiree();
    expect(await soldes()).toEqual({ Essomba: [3800, 0, 3800], 'Awa Nguema': [1500, 0, 1500] });
    expect(ardoisesEnCours(await registres())).toEqual({ total: 5300, nombre: 2, auDelaPlafond: 0 });
    expect(habituesAvecArdoises(await registres()).map((h) => h.statut)).toEqual(['Ardoise en cours', 'Ardoise en cours']);
    // An edit of the regular writes back what was typed, never the derived figures.
    const h = (await registres().then(habituesAvecArdoises)).find((f) => f.nom_complet === 'Essomba')!;
    expect(valeursAEcrire(HABITUES, { ...h, telephone: '06 000' }, ficheStockee(h))).toMatchObject({
      montant_attendu: 1000, montant_verse: 0, reste_a_payer: 1000, telephone: '06 000',
    });
  });

  it.each([
    ['a payback pays the opening balance, then the oldest bill', 2000, false, '', { Essomba: [3800, 2000, 1800] }, [0, 1000]],
    ['the whole balance settles the bill', 3800, false, '', { Essomba: [3800, 3800, 0] }, [0, 2800]],
    ['more than the balance is refused', 5000, false, 'Le montant dépasse ce que doit Essomba (3\u00A0800 FCFA). Cochez « Avance » pour garder le surplus à son crédit.', { Essomba: [3800, 0, 3800] }, [0, 0]],
    ['or kept as an advance when asked', 5000, true, '', { Essomba: [3800, 5000, 0] }, [1200, 2800]],
  ])('%s', async (_nom, montant, avance, erreur, attendu, [avanceHabitue, payeSurAddition]) => {
    const { essomba } = await soiree();
    const r = await situation(HABITUES, essomba);
    expect(r.habitue).toMatchObject({ nom: 'Essomba', solde: 3800 });
    expect(erreurMontantReglement(r, montant, avance, 'FCFA')).toBe(erreur);
    if (!erreur) await encaisser(HABITUES, essomba, montant, avance);
    expect(await soldes()).toMatchObject(attendu);
    const h = (await lireTable(HABITUES.table)).find((f) => f.nom_complet === 'Essomba')!;
    // The regular's own record takes only its opening balance and an advance.
    expect(nombre(h.montant_verse)).toBe(erreur ? 0 : Math.min(montant, 1000) + avanceHabitue);
    const bill = (await lireTable(ADDITIONS.table)).find((a) => a.numero_ticket === 'TAB-1')!;
    expect(bill).toMatchObject({ montant_verse: payeSurAddition, statut: payeSurAddition === 2800 ? 'Payé' : 'Ardoise' });
    // Every franc taken is one till entry's worth, counted once tonight.
    expect(encaissementsDuSoir(await lire(), CE_SOIR).total).toBe(erreur ? 5000 : 5000 + montant);
  });

  it("cannot credit the same 2 800 twice: the bill's rest, then the regular's tab", async () => {
    const { essomba, bill } = await soiree();
    const surAddition = await situation(ADDITIONS, bill);
    expect(surAddition).toMatchObject({ du: 2800, resteAddition: 2800, habitue: { nom: 'Essomba', solde: 3800 } });
    await encaisser(ADDITIONS, bill, 2800);
    expect(await soldes()).toMatchObject({ Essomba: [3800, 2800, 1000] });

    const surHabitue = await situation(HABITUES, essomba);
    expect(surHabitue.du).toBe(1000);
    expect(erreurMontantReglement(surHabitue, 2000, false, 'FCFA')).toMatch(/^Le montant dépasse ce que doit Essomba \(1\u00A0000 FCFA\)/);
    // A dialog opened on the bill before it was paid is refused, not written twice.
    await expect(ecrireEnsemble(surAddition, 2800)).rejects.toThrow(MESSAGE_FICHE_MODIFIEE);
    expect(encaissementsDuSoir(await lire(), CE_SOIR).total).toBe(5000 + 2800);
  });

  it('says before the save that renaming a regular takes his tab bills off his balance', async () => {
    const { essomba } = await soiree();
    const tables = await registres();
    expect(avertissementRenommage({ ...essomba, nom_complet: 'Essomba Jr' }, tables, 'FCFA')).toBe(
      "Attention : 1 addition(s) sur l'ardoise portent le nom « Essomba » (2\u00A0800 FCFA dus) : renommé, l'habitué ne les compte plus dans son ardoise.",
    );
    expect(avertissementRenommage({ ...essomba, nom_complet: ' ESSOMBA ' }, tables, 'FCFA')).toBeUndefined();
    expect(avertissementRenommage({ nom_complet: 'Nouveau' }, tables, 'FCFA')).toBeUndefined();
  });

  it('fires the ceiling at 13 500 against 10 000, on the list and after a tab bill', async () => {
    await soiree();
    await enregistrerFiche(ADDITIONS.table, { numero_ticket: 'TAB-4', date_vente: CE_SOIR, client_nom: 'Essomba', quantite: 1, prix_unitaire: 9700, montant_verse: 0, mode_reglement: 'Ardoise habitué', statut: 'Ardoise' }, 'awa');
    const r = await registres();
    const essomba = habituesAvecArdoises(r).find((h) => h.nom_complet === 'Essomba')!;
    expect(essomba.reste_a_payer).toBe(13500);
    expect(ardoisesEnCours(r)).toEqual({ total: 15000, nombre: 2, auDelaPlafond: 1 });
    expect(controlesRegistre(HABITUES, 'FCFA')?.marques?.(essomba)).toEqual(['Plafond dépassé']);
    const apres = controlesRegistre(ADDITIONS, 'FCFA')!.avertissementApresEnregistrement!;
    expect(await apres({ client_nom: 'Essomba', mode_reglement: 'Ardoise habitué' }, lireTable as never)).toBe(messagePlafond('Essomba', 13500, 10000, 'FCFA'));
  });
});

describe('the bill form while typing', () => {
  const bill = (v: Record<string, unknown>) => ({ quantite: 1, prix_unitaire: 7500, mode_reglement: 'Espèces', statut: 'Payé', ...v });
  it.each([
    ['cash handed over above the total', bill({ montant_verse: 10000 }), ['Monnaie à rendre : 2\u00A0500 FCFA'], undefined],
    ['exact amount', bill({ montant_verse: 7500 }), [], undefined],
    ['part paid, the rest on the tab, mode named', bill({ montant_verse: 5000, statut: 'Ardoise', mode_reglement: 'Wave' }), ["Sur l'ardoise : 2\u00A0500 FCFA (payé 5\u00A0000 FCFA en Wave)"], undefined],
    ['part paid with the tab as the mode: asks how', bill({ montant_verse: 5000, mode_reglement: 'Ardoise habitué' }), [], 'Partie payée (5\u00A0000 FCFA) réglée en'],
    ['all on the tab: nothing to ask', bill({ montant_verse: 0, mode_reglement: 'Ardoise habitué', statut: 'Ardoise' }), ["Sur l'ardoise : 7\u00A0500 FCFA"], undefined],
  ])('%s', (_nom, v, notes, question) => {
    expect(notesAddition(v, 'FCFA')).toEqual(notes);
    expect(questionAddition(v, 'FCFA')?.libelle).toBe(question);
  });

  it('answers the question with the mode and the tab as the status', () => {
    const q = questionAddition(bill({ montant_verse: 5000, mode_reglement: 'Ardoise habitué' }), 'FCFA')!;
    expect(q.options).not.toContain('Ardoise habitué');
    expect(q.reponse('Espèces')).toEqual({ mode_reglement: 'Espèces', statut: 'Ardoise' });
  });
});
