import { beforeEach, describe, expect, it } from 'vitest';
import { cheminMagasin, MESSAGE_FICHE_MODIFIEE } from '../store/cheminMagasin';
import { db, lireFiche } from '../store/base';
import { enregistrerFiche } from '../store/fiches';
import { baseVide } from '../test/store';
import { lireConflitsStockes, observerConflits, stockerConflitFormulaire, stockerConflits } from './conflitsStockes';
import { resoudreConflit } from './resolution';

const T = 'tables_additions';
beforeEach(baseVide);

describe("the owner's stale form", () => {
  it('never undoes a change made meanwhile: the save is refused, both versions are stored, and the owner chooses', async () => {
    const ouverte = await enregistrerFiche(T, { id: 'TAB-9846', quantite: 6 }, 'proprietaire');
    // A waiter's change taken in by the sharing cycle while the owner's form is open.
    await enregistrerFiche(T, { id: 'TAB-9846', quantite: 8 }, 'fatou');
    const chemin = cheminMagasin('proprietaire', false, stockerConflitFormulaire);
    const r = await chemin.ecrire(T, { id: 'TAB-9846', quantite: 6, remarque: 'du formulaire' }, ouverte.version_enregistrement);
    expect(r).toEqual({ ok: false, conflit: true, message: MESSAGE_FICHE_MODIFIEE });
    expect(await lireFiche(T, 'TAB-9846')).toMatchObject({ quantite: 8, version_enregistrement: 2 });
    const [c] = await lireConflitsStockes();
    expect(c).toMatchObject({ source: 'formulaire', local: { quantite: 6, remarque: 'du formulaire', version_enregistrement: 1 }, distant: { quantite: 8 } });

    expect((await resoudreConflit(c, 'local', 'proprietaire')).etat).toBe('resolu');
    const finale = (await lireFiche(T, 'TAB-9846'))!;
    expect(finale).toMatchObject({ quantite: 6, remarque: 'du formulaire', version_enregistrement: 3 });
    // The settled version names both sides: a device holding the waiter's version takes it without asking.
    expect(finale.ascendance).toEqual(expect.arrayContaining([c.local.op_uuid, c.distant.op_uuid]));
    expect(await lireConflitsStockes()).toEqual([]);
    expect((await db.journal.toArray()).map((e) => e.action)).toContain('CONFLIT_RESOLU_LOCAL');
  });

  it('saves as before when the record did not move', async () => {
    const f = await enregistrerFiche(T, { id: 'a', quantite: 1 }, 'proprietaire');
    const r = await cheminMagasin('proprietaire', false, stockerConflitFormulaire).ecrire(T, { id: 'a', quantite: 2 }, f.version_enregistrement);
    expect(r).toMatchObject({ ok: true, record: { quantite: 2, version_enregistrement: 2, ascendance: [f.op_uuid] } });
    expect(await lireConflitsStockes()).toEqual([]);
  });
});

describe('stored conflicts', () => {
  it('are shown to an observer now and after each change, and stay across a reopened database', async () => {
    const vus: number[] = [];
    const fin = observerConflits((l) => vus.push(l.length));
    const attendre = () => new Promise((ok) => setTimeout(ok, 50));
    await attendre();
    const c = { table: T, id: 'x', local: { op_uuid: 'a' }, distant: { op_uuid: 'b' }, source: 'wifi' as const };
    // The same pair of versions, seen from either side, is one conflict.
    await stockerConflits([c, { ...c, local: { op_uuid: 'b' }, distant: { op_uuid: 'a' } }]);
    await attendre();
    fin();
    expect(vus).toEqual([0, 1]);
    db.close();
    await db.open();
    expect(await lireConflitsStockes()).toHaveLength(1);
  });
});
