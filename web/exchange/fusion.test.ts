import { describe, expect, it } from 'vitest';
import type { Fiche } from '../store/base';
import { lignesComparaison, titreConflits } from './conflits';
import { fusionnerParTranches, fusionnerTable } from './fusion';

const T = 'carte_boissons';
const fiche = (extra: Partial<Fiche> = {}): Fiche => ({
  designation: 'Bière Primus',
  prix_unitaire: 800,
  id: 'f1',
  op_uuid: 'op-a',
  version_enregistrement: 2,
  cree_le: '2026-11-01T10:00:00.000Z',
  modifie_le: '2026-11-01T10:00:00.000Z',
  est_exemple: false,
  est_formation: false,
  ...extra,
});

type Issue = 'ajoute' | 'remplace' | 'conflit' | 'rien';

describe('fusionnerTable', () => {
  const cas: [string, Fiche | null, Fiche, Record<string, string>, Issue][] = [
    ['unknown id', null, fiche(), {}, 'ajoute'],
    ['higher version, local still the one last shared', fiche(), fiche({ version_enregistrement: 3, op_uuid: 'op-b', prix_unitaire: 900 }), { f1: 'op-a' }, 'remplace'],
    ['higher version, written on both sides with no exchange known', fiche(), fiche({ version_enregistrement: 3, op_uuid: 'op-b', prix_unitaire: 900 }), {}, 'conflit'],
    ['higher version written over the local one, no exchange known', fiche(), fiche({ version_enregistrement: 3, op_uuid: 'op-b', prix_unitaire: 900, ascendance: ['op-a'] }), {}, 'remplace'],
    ['higher version, local modified later in time but unchanged since the exchange', fiche({ modifie_le: '2027-01-01T00:00:00.000Z' }), fiche({ version_enregistrement: 5, op_uuid: 'op-b' }), { f1: 'op-a' }, 'remplace'],
    ['higher version, local changed since the exchange', fiche(), fiche({ version_enregistrement: 3, op_uuid: 'op-b', prix_unitaire: 900 }), { f1: 'op-avant' }, 'conflit'],
    ['higher version, both changed to the same content', fiche(), fiche({ version_enregistrement: 3, op_uuid: 'op-b' }), { f1: 'op-avant' }, 'remplace'],
    ['equal versions, identical apart from modifie_le and op_uuid', fiche(), fiche({ op_uuid: 'op-b', modifie_le: '2027-01-01T00:00:00.000Z' }), {}, 'rien'],
    ['equal versions, same members in another order', fiche(), Object.fromEntries(Object.entries(fiche({ op_uuid: 'op-b' })).reverse()) as Fiche, {}, 'rien'],
    ['equal versions, differing only in cree_le', fiche(), fiche({ cree_le: '2026-10-01T00:00:00.000Z' }), {}, 'conflit'],
    ['equal versions, differing in a field', fiche(), fiche({ prix_unitaire: 900 }), {}, 'conflit'],
    ['lower version', fiche({ version_enregistrement: 4, op_uuid: 'op-c' }), fiche({ prix_unitaire: 1 }), { f1: 'op-x' }, 'rien'],
    // A settlement made on the other device names both versions it settled: it is taken, not asked again.
    ['settled elsewhere over the local version, local changed since the exchange', fiche({ op_uuid: 'op-b1' }), fiche({ version_enregistrement: 3, op_uuid: 'op-r', ascendance: ['op-a1', 'op-b1'], arbitrage: 'k' }), { f1: 'op-avant' }, 'remplace'],
    ['local written over the incoming version', fiche({ version_enregistrement: 2, op_uuid: 'op-c', ascendance: ['op-b'] }), fiche({ version_enregistrement: 3, op_uuid: 'op-b', prix_unitaire: 1 }), { f1: 'op-x' }, 'rien'],
    ['both sides settled the same pair, incoming op_uuid larger', fiche({ version_enregistrement: 3, op_uuid: 'op-r1', arbitrage: 'k', prix_unitaire: 1 }), fiche({ version_enregistrement: 3, op_uuid: 'op-r2', arbitrage: 'k' }), { f1: 'op-x' }, 'remplace'],
    ['both sides settled the same pair, local op_uuid larger', fiche({ version_enregistrement: 3, op_uuid: 'op-r2', arbitrage: 'k', prix_unitaire: 1 }), fiche({ version_enregistrement: 3, op_uuid: 'op-r1', arbitrage: 'k' }), { f1: 'op-x' }, 'rien'],
    ['same content apart from lineage', fiche({ ascendance: ['op-z'] }), fiche({ op_uuid: 'op-b' }), {}, 'rien'],
  ];

  it.each(cas)('%s', (_cas, local, entrant, derniers, issue) => {
    const r = fusionnerTable(local ? [local] : [], [entrant], T, derniers);
    const obtenu: Issue = r.ajoutes.length ? 'ajoute' : r.remplaces.length ? 'remplace' : r.conflits.length ? 'conflit' : 'rien';
    expect(obtenu).toBe(issue);
    if (issue === 'ajoute' || issue === 'remplace') expect([...r.ajoutes, ...r.remplaces][0]).toBe(entrant);
    if (issue === 'conflit') expect(r.conflits[0]).toEqual({ table: T, id: 'f1', local, distant: entrant, source: 'paquet' });
  });

  it('remembers what is now in step: the incoming op for writes, the local op for identical records', () => {
    const r = fusionnerTable(
      [fiche({ id: 'same', op_uuid: 'local-op' }), fiche({ id: 'old' })],
      [fiche({ id: 'same', op_uuid: 'autre-op' }), fiche({ id: 'old', version_enregistrement: 3, op_uuid: 'neuf' }), fiche({ id: 'new', op_uuid: 'n' })],
      T,
    );
    expect(r.enPhase).toEqual({ same: 'local-op', old: 'neuf', new: 'n' });
  });

  it('merged slice by slice, reading only each slice\'s ids, gives the same result as one merge of the whole', async () => {
    // Every case of the table at once, each under its own id, in a table of locals that holds others too.
    const renomme = (f: Fiche, k: number) => ({ ...f, id: `f${k}` });
    const locaux = [fiche({ id: 'hors-paquet' }), ...cas.flatMap(([, local], k) => (local ? [renomme(local, k)] : []))];
    const entrants = cas.map(([, , entrant], k) => renomme(entrant, k));
    const derniers = Object.fromEntries(cas.flatMap(([, , , d], k) => Object.values(d).map((op) => [`f${k}`, op])));
    const parId = new Map(locaux.map((f) => [f.id, f]));
    const demandes: string[][] = [];
    const faits: number[] = [];
    const lire = async (ids: string[]) => (demandes.push(ids), ids.map((id) => parId.get(id)));
    const r = await fusionnerParTranches(entrants, T, derniers, lire, (n) => faits.push(n), 5);
    expect(r).toEqual(fusionnerTable(locaux, entrants, T, derniers));
    expect(r.ajoutes.length + r.remplaces.length + r.conflits.length).toBeGreaterThan(3);
    expect(demandes).toEqual([0, 5, 10, 15].map((i) => entrants.slice(i, i + 5).map((f) => f.id)));
    expect(faits).toEqual([5, 10, 15, entrants.length]);
  });
});

describe('comparison rows', () => {
  it('labels fields from the module, local order first, extras after, bookkeeping out; highlights differences only', () => {
    const local = fiche({ cree_le: 'a' });
    const distant = { ...fiche({ cree_le: 'b', prix_unitaire: 900, version_enregistrement: undefined }), champ_inconnu: true, designation: null };
    const lignes = lignesComparaison({ table: T, id: 'f1', local, distant, source: 'paquet' });
    expect(lignes.map((l) => [l.libelle, l.local, l.distant, l.differe])).toEqual([
      ['Plat ou boisson', 'Bière Primus', '—', true],
      ['Prix de vente', '800', '900', true],
      ['champ_inconnu', '—', 'true', true],
    ]);
    const seulementCreation = lignesComparaison({ table: T, id: 'f1', local, distant: fiche({ cree_le: 'b' }), source: 'paquet' });
    expect(seulementCreation.some((l) => l.differe)).toBe(false);
    expect(lignesComparaison({ table: 'inconnue', id: 'x', local: { z: 1.5 }, distant: {}, source: 'wifi' })[0]).toMatchObject({ libelle: 'z', local: '1.5' });
  });

  it('counts what remains', () => {
    expect([titreConflits(1), titreConflits(2)]).toEqual(['Conflit de synchronisation (1 restant)', 'Conflit de synchronisation (2 restants)']);
  });
});
