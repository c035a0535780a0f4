import { beforeEach, describe, expect, it, vi } from 'vitest';
import { db, lireTable } from '../store/base';
import { enregistrerFiche, enregistrerFiches } from '../store/fiches';
import { baseVide } from '../test/store';
import { notesAddition, questionAddition } from './controles';
import { ecrituresReglement, erreurMontantReglement, reglementPropose } from './reglements';
import { ADDITIONS, CAISSE, encaissementsDuSoir, HABITUES } from '../rapports/soiree';

beforeEach(baseVide);

const HIER = '12/12/2026';
const CE_SOIR = '13/12/2026';
const lire = async () => ({ [ADDITIONS.table]: await lireTable(ADDITIONS.table), [CAISSE.table]: await lireTable(CAISSE.table) });
const journal = async () => (await db.journal.orderBy('horodatage').toArray()).map((e) => `${e.action} ${e.cible.split(':')[0]}`);

describe('settling a rest or a tab', () => {
  it("counts an older bill's rest tonight and leaves that evening as it was", async () => {
    const bill = await enregistrerFiche(ADDITIONS.table, {
      numero_ticket: 'TAB-7', date_vente: HIER, client_nom: 'Armel', quantite: 2, prix_unitaire: 6000,
      montant_total: 12000, montant_verse: 7000, reste_a_payer: 5000, mode_reglement: 'Espèces', statut: 'Ardoise',
    }, 'gerante');
    const r = reglementPropose(ADDITIONS, bill)!;
    expect(r).toMatchObject({ libelle: 'Encaisser le reste', montantDefaut: 5000, montantMax: 5000 });
    expect(r.modes).not.toContain('Ardoise habitué');
    expect(erreurMontantReglement(r, 6000, 'FCFA')).toBe('Le montant dépasse le reste à payer (5\u00A0000 FCFA).');
    expect(erreurMontantReglement(r, 0, 'FCFA')).not.toBe('');

    await enregistrerFiches(ecrituresReglement(ADDITIONS, bill, { montant: 5000, mode: 'Wave', responsable: 'gerante', soiree: CE_SOIR, maintenant: new Date(2026, 11, 13, 23, 15) }), 'gerante');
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

  it('raises a regular\'s "Total réglé" with the till entry, or writes neither', async () => {
    const h = await enregistrerFiche(HABITUES.table, {
      code_client: 'CLI-1', nom_complet: 'Tonton', montant_attendu: 20000, montant_verse: 5000, statut: 'Ardoise en cours',
    }, 'gerante');
    const ecritures = ecrituresReglement(HABITUES, h, { montant: 15000, mode: 'Espèces', responsable: 'awa', soiree: CE_SOIR, maintenant: new Date(2026, 11, 13, 23, 15) });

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
    expect((await lireTable(HABITUES.table))[0]).toMatchObject({ montant_verse: 20000, reste_a_payer: 0, statut: 'À jour' });
    expect(encaissementsDuSoir(await lire(), CE_SOIR)).toMatchObject({ total: 15000, nombrePaiements: 1 });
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
