import { beforeEach, describe, expect, it } from 'vitest';
import { db } from '../store/base';
import { baseVide } from '../store/test-outils';
import { lireRegistresAccueil } from './lecture';
import { ADDITIONS, chiffresAccueil, jourDecale } from './soiree';

beforeEach(baseVide);

describe('home reading', () => {
  it('reads only the bills of the chart days, and the figures over them equal those over every bill', async () => {
    const maintenant = new Date(2026, 11, 13, 21);
    const bills = [0, -3, -13, -14, -200].map((j, i) => ({
      id: `b${i}`, op_uuid: `o${i}`, version_enregistrement: 1, cree_le: '', modifie_le: '', est_exemple: false, est_formation: false,
      date_vente: jourDecale(maintenant, j), montant_verse: 1000, mode_reglement: 'Espèces', statut: 'Payé',
    }));
    await db.module(ADDITIONS.table).bulkPut(bills);
    const lus = await lireRegistresAccueil(maintenant);
    expect(lus[ADDITIONS.table]!.map((f) => f.id).sort()).toEqual(['b0', 'b1', 'b2']);
    expect(chiffresAccueil(lus, maintenant)).toEqual(chiffresAccueil({ ...lus, [ADDITIONS.table]: bills }, maintenant));
  });
});
