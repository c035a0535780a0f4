import { beforeEach, describe, expect, it } from 'vitest';
import { db } from '../store/base';
import { baseVide } from '../test/store';
import { lireRegistresAccueil } from './lecture';
import { ADDITIONS, ARTICLES, CAISSE, chiffresAccueil, COUPURE_DEFAUT, HABITUES, jourDecale } from './soiree';

beforeEach(baseVide);

describe('home reading', () => {
  it('reads only the bills and till operations of the chart evenings, and the figures over them equal those over all', async () => {
    const maintenant = new Date(2026, 11, 13, 21);
    // The day after: a bill made after midnight carries it while still in tonight's evening.
    const enveloppe = { version_enregistrement: 1, cree_le: '', modifie_le: '', est_exemple: false, est_formation: false };
    const bills = [0, -3, -13, -14, -200, 1].map((j, i) => ({
      ...enveloppe, id: `b${i}`, op_uuid: `o${i}`,
      date_vente: jourDecale(maintenant, j), numero_ticket: `T${i}`, quantite: 1, prix_unitaire: 1000, montant_verse: 1000, mode_reglement: 'Espèces', statut: 'Payé',
    }));
    const caisse = [0, -30].map((j, i) => ({
      ...enveloppe, id: `c${i}`, op_uuid: `p${i}`, date_mvt: jourDecale(maintenant, j), reference_mvt: `REG-T${i * 4}/2200`, type_mouvement: 'Entrée', mode_paiement: 'Wave', montant_mvt: 500,
    }));
    await db.module(ADDITIONS.table).bulkPut(bills);
    await db.module(CAISSE.table).bulkPut(caisse);
    const lus = await lireRegistresAccueil(maintenant, COUPURE_DEFAUT);
    expect(lus[ADDITIONS.table]!.map((f) => f.id).sort()).toEqual(['b0', 'b1', 'b2', 'b5']);
    expect(lus[CAISSE.table]!.map((f) => f.id)).toEqual(['c0']);
    const tout = { ...lus, [ADDITIONS.table]: bills, [CAISSE.table]: caisse };
    expect(chiffresAccueil(lus, maintenant)).toEqual(chiffresAccueil(tout, maintenant));
    expect(chiffresAccueil(lus, maintenant).encaissements.total).toBe(1000);
  });

  it("reads a regular's tab bills from any evening, whatever their case, and leaves other customers' old bills alone", async () => {
    const maintenant = new Date(2026, 11, 13, 21);
    const enveloppe = { version_enregistrement: 1, cree_le: '', modifie_le: '', est_exemple: false, est_formation: false };
    await db.module(HABITUES.table).put({ ...enveloppe, id: 'h1', op_uuid: 'oh', code_client: 'CLI-1', nom_complet: 'Tonton Bébert' });
    const vieux = jourDecale(maintenant, -200);
    await db.module(ADDITIONS.table).bulkPut(
      ['Tonton Bébert', 'tonton bébert', 'Client de passage'].map((client_nom, i) => ({
        ...enveloppe, id: `v${i}`, op_uuid: `ov${i}`, date_vente: vieux, numero_ticket: `V${i}`, client_nom, quantite: 1, prix_unitaire: 2800, montant_verse: 0, mode_reglement: 'Ardoise habitué', statut: 'Ardoise',
      })),
    );
    const lus = await lireRegistresAccueil(maintenant, COUPURE_DEFAUT);
    expect(lus[ADDITIONS.table]!.map((f) => f.id).sort()).toEqual(['v0', 'v1']);
  });

  it('reads every bill since the oldest count, so the stock alerts equal those over all bills', async () => {
    const maintenant = new Date(2026, 11, 13, 21);
    const le = (jours: number) => new Date(2026, 11, 13 + jours, 20).toISOString();
    const enveloppe = { version_enregistrement: 1, est_exemple: false, est_formation: false };
    await db.module(ARTICLES.table).bulkPut([
      { ...enveloppe, id: 'a1', op_uuid: 'oa1', code_produit: 'A1', quantite_stock: 30, seuil_alerte: 10, compte_le: le(-40), cree_le: le(-90), modifie_le: le(-40) },
    ]);
    // Sold a month ago, after the count, and before it: only the first moves the stock.
    const bills = [[-30, -30, 25], [-50, -50, 100]].map(([jour, cree, quantite], i) => ({
      ...enveloppe, id: `b${i}`, op_uuid: `o${i}`, date_vente: jourDecale(maintenant, jour), cree_le: le(cree), modifie_le: le(cree),
      code_produit: 'A1', quantite, prix_unitaire: 1000, montant_verse: 0, statut: 'Payé',
    }));
    await db.module(ADDITIONS.table).bulkPut(bills);
    const lus = await lireRegistresAccueil(maintenant, COUPURE_DEFAUT);
    expect(lus[ADDITIONS.table]!.map((f) => f.id)).toEqual(['b0']);
    expect(chiffresAccueil(lus, maintenant).alertesStock).toBe(1);
    expect(chiffresAccueil(lus, maintenant)).toEqual(chiffresAccueil({ ...lus, [ADDITIONS.table]: bills }, maintenant));
  });
});
