import { beforeEach, describe, expect, it, vi } from 'vitest';
import { compterFiches, db, indexesModule, lireParametre, lireTable, lireTableParTranches, NOM_BASE, schemaBase } from './base';
import {
  appliquerTombstones, ecrireFichesRecues, effacerExemples, enregistrerFiche, fusionnerTombstones, genererExemples, importeurFiches,
  lireTombstones, restaurerSauvegarde, supprimerFiches,
} from './fiches';
import { lireDernieresEntrees, verifierJournal } from './journal';
import { baseVide } from '../test/store';
import { moduleParId } from '../engine/catalogue';
import { importerCsv, MESSAGE_CSV_ILLISIBLE } from '../engine/csv';
import { cheminMagasin } from './cheminMagasin';

const T = 'carte_boissons';
const actions = async () => (await db.journal.orderBy('horodatage').toArray()).map((e) => `${e.action} ${e.cible} ${e.details}`);

beforeEach(baseVide);

describe('schema', () => {
  it('derives names and indexes from the catalogue', () => {
    expect(NOM_BASE).toBe('velmor_com_velmor_kadro_pro');
    expect(schemaBase().tables_additions).toBe(
      'id, cree_le, est_exemple, est_formation, numero_ticket, date_vente, numero_table, client_nom',
    );
    expect(indexesModule(['a', 'cree_le', 'b', 'a', 'c'])).toEqual(['cree_le', 'est_exemple', 'est_formation', 'a', 'b']);
  });
});

describe('saving a record', () => {
  it('gives each new record a code of its own, imported rows included', async () => {
    // Rows without a code all get an automatic one in the same instant: the store keeps them apart.
    const lignes = ['N° addition;Client / Habitué;Article principal;Serveuse / Bar', ...Array.from({ length: 20 }, (_, i) => `${i === 0 ? 'TAB-2026-0417' : ''};Client ${i};Bière;Awa`)];
    const r = await importerCsv(moduleParId('module2')!, lignes.join('\n'), cheminMagasin('gerante', false));
    expect(r.n).toBe(20);
    const codes = (await lireTable('tables_additions')).map((f) => String(f.numero_ticket));
    expect(new Set(codes).size).toBe(20);
    expect(codes.every((c) => /^TAB-\d{4}-\d{4}$/.test(c))).toBe(true);
    expect(codes).toContain('TAB-2026-0417');
    const edite = await enregistrerFiche('tables_additions', { ...(await lireTable('tables_additions'))[0] }, 'gerante');
    expect(codes).toContain(edite.numero_ticket);
  });

  it('writes an import in batches: codes unique within the file, against stored ones and against a save in between', async () => {
    const A = 'tables_additions';
    const code = (n: number) => `TAB-2026-${String(n).padStart(4, '0')}`;
    await enregistrerFiche(A, { id: 'deja', numero_ticket: code(417) }, 'gerante');
    const ecrire = importeurFiches(A, 'gerante');
    const lot = (...codes: string[]) => codes.map((numero_ticket) => ({ numero_ticket }));
    const premiers = await ecrire(lot(code(417), code(417), code(418), 'Ticket libre'));
    // A form saves the code the import would have given next.
    await enregistrerFiche(A, { id: 'form', numero_ticket: code(421) }, 'gerante');
    const seconds = await ecrire(lot(code(418), 'Ticket libre'));
    expect([...premiers, ...seconds].map((f) => f.numero_ticket)).toEqual([code(418), code(419), code(420), 'Ticket libre', code(422), 'Ticket libre']);
    expect(await db.module(A).count()).toBe(8);
    const journal = await actions();
    expect(journal).toHaveLength(8);
    expect(journal.slice(1, 5)).toEqual(premiers.map((f) => `CREATION ${A}:${f.id} version=1`));
    expect(await verifierJournal()).toEqual({ intact: true, total: 8 });
  });

  it('stops an import at a failed batch: that batch leaves nothing, later ones are not written, the file reports the fault', async () => {
    const lignes = ['Plat ou boisson', ...Array.from({ length: 600 }, (_, i) => `Plat ${i}`)];
    const ajouter = db.module(T).bulkPut.bind(db.module(T));
    // The second batch fails part-way through its records.
    const espion = vi.spyOn(db.module(T), 'bulkPut').mockImplementation(((...a: Parameters<typeof ajouter>) =>
      a[0].some((f) => f.designation === 'Plat 400') ? Promise.reject(new Error('disque plein')) : ajouter(...a)) as never);
    const progression = vi.fn();
    const r = await importerCsv(moduleParId('module1')!, lignes.join('\n'), cheminMagasin('gerante', false), progression);
    espion.mockRestore();
    expect(r).toEqual({ n: 250, message: MESSAGE_CSV_ILLISIBLE });
    expect(progression.mock.calls).toEqual([[250, 600]]);
    expect((await lireTable(T)).map((f) => f.designation)).toEqual(expect.arrayContaining(['Plat 0', 'Plat 249']));
    expect(await db.module(T).count()).toBe(250);
    expect(await verifierJournal()).toEqual({ intact: true, total: 250 });
  });

  it('is idempotent on op_uuid and versions every other write', async () => {
    const a = await enregistrerFiche(T, { id: 'f1', op_uuid: 'op1', designation: 'Bière' }, 'gerante');
    const b = await enregistrerFiche(T, { id: 'f1', op_uuid: 'op1', designation: 'Autre' }, 'gerante');
    expect(b).toEqual(a);
    expect(a.version_enregistrement).toBe(1);
    const c = await enregistrerFiche(T, { id: 'f1', prix_unitaire: 900, cree_le: '1999-01-01T00:00:00.000Z' }, 'gerante');
    expect(c).toMatchObject({ version_enregistrement: 2, designation: 'Bière', prix_unitaire: 900, cree_le: a.cree_le, est_exemple: false });
    expect(c.op_uuid).not.toBe('op1');
    expect(await actions()).toEqual([`CREATION ${T}:f1 version=1`, `MODIFICATION ${T}:f1 version=2`]);
  });

  it('keeps practice saves out of the journal and tombstones; practice deletions are journaled', async () => {
    await supprimerFiches(T, ['p1'], 'gerante');
    await enregistrerFiche(T, { id: 'p1', designation: 'Exercice' }, 'gerante', true);
    expect((await lireTable(T))[0].est_formation).toBe(true);
    expect(await lireTombstones()).toHaveLength(1);
    expect(await actions()).toEqual([`SUPPRESSION_GROUPEE ${T} nb=1`]);
    // a real save of the same pair removes the tombstone again
    await enregistrerFiche(T, { id: 'p1' }, 'gerante');
    expect(await lireTombstones()).toEqual([]);
  });

  it('leaves nothing behind when a write inside the transaction fails', async () => {
    await supprimerFiches(T, ['f9'], 'gerante');
    const avant = await db.journal.count();
    const espion = vi.spyOn(db.journal, 'bulkAdd').mockRejectedValueOnce(new Error('disque plein'));
    await expect(enregistrerFiche(T, { id: 'f9', designation: 'X' }, 'gerante')).rejects.toThrow();
    espion.mockRestore();
    expect(await lireTable(T)).toEqual([]);
    expect(await lireTombstones()).toHaveLength(1);
    expect(await db.journal.count()).toBe(avant);
  });

  it('refuses a table that is not a register', async () => {
    await expect(enregistrerFiche('comptes', { id: 'x' }, 'gerante')).rejects.toThrow('Table inconnue : comptes');
  });
});

describe('tombstones', () => {
  it('counts ids given, keeps positions and the 2000 bound', async () => {
    await enregistrerFiche(T, { id: 'a' }, 'u');
    expect(await supprimerFiches(T, ['a', 'absent', 'b'], 'u')).toBe(3);
    expect((await lireTombstones()).map((t) => t.id)).toEqual(['a', 'absent', 'b']);
    expect(await supprimerFiches(T, [], 'u')).toBe(0);
    await supprimerFiches(T, ['c', 'a'], 'v');
    const liste = await lireTombstones();
    expect(liste.map((t) => t.id)).toEqual(['a', 'absent', 'b', 'c']);
    expect(liste[0].deleted_by).toBe('v');
    expect((await actions()).at(-2)).toBe(`SUPPRESSION_GROUPEE ${T} nb=3`);

    const ids = Array.from({ length: 2001 }, (_, i) => `n${i}`);
    await supprimerFiches(T, ids, 'u');
    const borne = await lireTombstones();
    expect(borne).toHaveLength(2000);
    expect(borne[0].id).toBe('n1');
  });

  it('merges incoming lists and applies them', async () => {
    await db.meta.put({ cle: 'tombstones_sync', valeur: 'pas une liste' });
    expect(await lireTombstones()).toEqual([]);
    await enregistrerFiche(T, { id: 'x' }, 'u');
    const entrants = [
      { table: 'inconnue', id: 'x', deleted_at: 't', deleted_by: 'w' },
      { table: T, id: 'x', deleted_at: 't', deleted_by: 'w' },
      { table: T, id: '', deleted_at: 't', deleted_by: 'w' },
    ];
    expect(await appliquerTombstones(entrants, 'u')).toBe(1);
    expect(await lireTable(T)).toEqual([]);
    expect((await lireTombstones()).map((t) => t.table)).toEqual(['inconnue', T, T]);
    expect((await actions()).at(-1)).toBe('SYNC_TOMBSTONES sync_locale nb=1');
    expect(await appliquerTombstones(entrants, 'u')).toBe(0);
    expect((await actions()).at(-1)).toBe('SYNC_TOMBSTONES sync_locale nb=1');
    const fusion = await fusionnerTombstones([{ table: T, id: 'x', deleted_at: 't2', deleted_by: 'z' }]);
    expect(fusion[1]).toMatchObject({ id: 'x', deleted_at: 't2' });
  });
});

describe('reading in slices', () => {
  it.each([1, 2, 5, 7])('gives the whole table in key order with slices of %d', async (taille) => {
    for (const id of ['e', 'a', 'd', 'b', 'c']) await enregistrerFiche(T, { id }, 'u');
    expect((await lireTableParTranches(T, taille)).map((f) => f.id)).toEqual(['a', 'b', 'c', 'd', 'e']);
  });
});

describe('record counts', () => {
  const module1 = async () => (await compterFiches()).module1;
  it('leave practice records out, through every write that can store one, and use the store counts once none is left', async () => {
    const count = vi.spyOn(db.module(T), 'count');
    await enregistrerFiche(T, { id: 'r1' }, 'u');
    expect(await module1()).toBe(1);
    // The full count found no practice record: the next counts are the store's own.
    expect(await module1()).toBe(1);
    expect(count).toHaveBeenCalledTimes(1);
    await enregistrerFiche(T, { id: 'f1' }, 'u', true);
    expect(await module1()).toBe(1);
    await supprimerFiches(T, ['f1'], 'u');
    expect(await module1()).toBe(1);
    await restaurerSauvegarde({ [T]: [{ id: 'r2' }, { id: 'f2', est_formation: true }] }, 'u');
    expect(await module1()).toBe(1);
    await ecrireFichesRecues(T, [{ id: 'f3', est_formation: true } as never]);
    expect(await module1()).toBe(1);
    expect(count).toHaveBeenCalledTimes(1);
    await supprimerFiches(T, ['f2', 'f3'], 'u');
    expect(await module1()).toBe(1);
    expect(await module1()).toBe(1);
    expect(count).toHaveBeenCalledTimes(2);
    count.mockRestore();
  });
});

describe('samples', () => {
  it('generates sixteen once, counts them, and removes only them without tombstones', async () => {
    expect(await genererExemples('u')).toBe(16);
    expect(await genererExemples('u')).toBe(0);
    const f = (await lireTable('tables_additions')).find((x) => x.id === 'ex-module2-2')!;
    expect(f).toMatchObject({ op_uuid: 'op-ex-module2-2', montant_total: 12000, reste_a_payer: 5000, est_exemple: true });
    await enregistrerFiche(T, { id: 'reelle', designation: 'Vraie' }, 'u');
    await enregistrerFiche(T, { id: 'formation' }, 'u', true);
    expect(await compterFiches()).toEqual({ module1: 5, module2: 3, module3: 3, module4: 3, module5: 3 });
    expect(await effacerExemples('u')).toBe(16);
    expect((await lireTable(T)).map((x) => x.id).sort()).toEqual(['formation', 'reelle']);
    expect(await lireTombstones()).toEqual([]);
    expect((await actions()).filter((a) => a.includes('EXEMPLES'))).toEqual([
      'GENERATION_EXEMPLES tous_modules nb=16',
      'GENERATION_EXEMPLES tous_modules nb=0',
      'EFFACEMENT_EXEMPLES tous_modules nb=16',
    ]);
  });
});

describe('restoring a backup', () => {
  it('replaces only the tables present, keeps envelopes, stores the profile', async () => {
    await genererExemples('u');
    const fiche = { id: 'r1', op_uuid: 'o', version_enregistrement: 7, cree_le: 'c', modifie_le: 'm', est_exemple: false, est_formation: false };
    const r = await restaurerSauvegarde({ carte_boissons: [fiche], clients_habitues: 'pas une liste', structure: { nomOrganisme: 'Chez Tantine' } }, 'u');
    expect(r).toEqual({ tablesRestaurees: 1, lignesRestaurees: 1, structure: { nomOrganisme: 'Chez Tantine' } });
    expect(await lireTable(T)).toEqual([fiche]);
    expect(await lireTable('clients_habitues')).toHaveLength(3);
    expect(await lireParametre('structure')).toEqual({ nomOrganisme: 'Chez Tantine' });
    expect((await actions()).at(-1)).toBe('RESTAURATION_SAUVEGARDE base_locale tables=1;lignes=1');
    expect((await restaurerSauvegarde({ structure: [] }, 'u')).structure).toBeUndefined();
  });

  it('is all or nothing: a bad record later in the payload leaves every table as it was', async () => {
    await genererExemples('u');
    const avant = await db.journal.count();
    await expect(
      restaurerSauvegarde({ carte_boissons: [], tables_additions: [{ sans: 'id' }], structure: { nomOrganisme: 'X' } }, 'u'),
    ).rejects.toThrow();
    expect(await lireTable(T)).toHaveLength(4);
    expect(await lireTable('tables_additions')).toHaveLength(3);
    expect(await lireParametre('structure')).toBeUndefined();
    expect(await db.journal.count()).toBe(avant);
  });
});

describe('journal', () => {
  it('starts from 64 zeros, keeps the chain across same-millisecond and concurrent appends', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-11-28T19:42:07.153Z'));
    await Promise.all(Array.from({ length: 40 }, (_, i) => enregistrerFiche(T, { id: `c${i}` }, 'u')));
    vi.useRealTimers();
    const entrees = await db.journal.orderBy('horodatage').toArray();
    expect(entrees[0].hash_precedent).toBe('0'.repeat(64));
    expect(entrees[0].horodatage).toBe('2026-11-28T19:42:07.153Z');
    expect(new Set(entrees.map((e) => e.hash_precedent)).size).toBe(40);
    expect(await verifierJournal()).toEqual({ intact: true, total: 40 });
    expect((await lireDernieresEntrees(80))[0].id).toBe(entrees[39].id);
  });

  it('finds an edited entry and a deleted entry', async () => {
    for (let i = 0; i < 5; i++) await enregistrerFiche(T, { id: `e${i}` }, 'u');
    const entrees = await db.journal.orderBy('horodatage').toArray();
    await db.journal.update(entrees[2].id, { details: 'version=99' });
    expect(await verifierJournal()).toEqual({ intact: false, total: 5, anomalieIndex: 2 });
    await db.journal.update(entrees[2].id, { details: entrees[2].details });
    await db.journal.delete(entrees[1].id);
    expect(await verifierJournal()).toEqual({ intact: false, total: 4, anomalieIndex: 1 });
  });


});
