import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { db, type EntreeJournal } from './base';
import { enregistrerFiche } from './fiches';
import { empreinteEntree, HASH_INITIAL, journaliser, verifierJournal, type ResultatVerification } from './journal';
import { baseVide } from '../test/store';

const T = 'carte_boissons';
const INSTANT = '2026-11-28T19:42:07.153Z';

beforeEach(baseVide);
afterEach(() => {
  vi.useRealTimers();
});

/** Writes entries chained in the given order, whatever their instants and ids. */
async function ecrireChaine(lignes: { id: string; horodatage?: string; details?: string }[]): Promise<EntreeJournal[]> {
  let precedent = HASH_INITIAL;
  const entrees = lignes.map(({ id, horodatage, details = 'version=1' }) => {
    const base = { horodatage: horodatage as string, utilisateur: 'u', action: 'CREATION', cible: `${T}:${id}`, details, hash_precedent: precedent };
    const e = { id, ...base, hash_courant: empreinteEntree(base) };
    precedent = e.hash_courant;
    return e;
  });
  await db.journal.bulkAdd(entrees);
  return entrees;
}

/** The check done the plain way: one ordered read, then every digest; the reference for the batched one. */
async function verifierEnUneLecture(): Promise<ResultatVerification> {
  const entrees = await db.journal.orderBy('horodatage').toArray();
  let attendu = HASH_INITIAL;
  for (let i = 0; i < entrees.length; i++) {
    const e = entrees[i];
    if (e.hash_precedent !== attendu || empreinteEntree(e) !== e.hash_courant) return { intact: false, total: entrees.length, anomalieIndex: i };
    attendu = e.hash_courant;
  }
  return { intact: true, total: entrees.length };
}

const instant = (ms: number) => new Date(Date.parse(INSTANT) + ms).toISOString();

describe('journaliser', () => {
  it.each([
    { illisible: 'hier soir', avant: 3 },
    { illisible: '2026-13-45T25:61:00.000Z', avant: 3 },
    // Readable, but one millisecond later is past the last representable instant.
    { illisible: '+275760-09-13T00:00:00.000Z', avant: 1 },
  ])('goes on after an entry whose instant is $illisible; the check still reports that place', async ({ illisible, avant }) => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(INSTANT));
    for (let i = 0; i < avant; i++) await enregistrerFiche(T, { id: `f${i}` }, 'u');
    const derniere = await db.journal.orderBy('horodatage').last();
    await db.journal.update(derniere!.id, { horodatage: illisible });

    vi.setSystemTime(new Date(instant(60_000)));
    await enregistrerFiche(T, { id: 'apres' }, 'u');
    expect((await db.journal.where('cible').equals(`${T}:apres`).first())?.horodatage).toBe(instant(60_000));
    vi.setSystemTime(new Date(instant(120_000)));
    await expect(journaliser('u', 'MAJ_PARAMETRES', 'structure', 'X')).resolves.toMatchObject({ horodatage: instant(120_000) });

    expect(await verifierJournal()).toEqual({ intact: false, total: avant + 2, anomalieIndex: avant - 1 });
  });
});

describe('verifierJournal in batches', () => {
  const ids = (n: number, prefixe = 'e') => Array.from({ length: n }, (_, i) => `${prefixe}${String(i).padStart(2, '0')}`);
  const distincts = (n: number) => ids(n).map((id, i) => ({ id, horodatage: instant(i) }));

  const cas: { nom: string; preparer: () => Promise<unknown> }[] = [
    { nom: 'an empty journal', preparer: async () => undefined },
    { nom: 'an intact chain', preparer: () => ecrireChaine(distincts(7)) },
    {
      // The index orders equal instants by id; a run of them spans several batch edges here.
      nom: 'equal instants chained in id order',
      preparer: () => ecrireChaine([{ id: 'a', horodatage: instant(0) }, ...ids(6, 'm').map((id) => ({ id, horodatage: instant(1) })), { id: 'z', horodatage: instant(2) }]),
    },
    {
      nom: 'equal instants chained against id order',
      preparer: () => ecrireChaine([{ id: 'a', horodatage: instant(0) }, ...ids(6, 'm').reverse().map((id) => ({ id, horodatage: instant(1) })), { id: 'z', horodatage: instant(2) }]),
    },
    {
      nom: 'an edited entry',
      preparer: async () => {
        const e = await ecrireChaine(distincts(9));
        await db.journal.update(e[5].id, { details: 'version=99' });
      },
    },
    {
      nom: 'a stored digest cut short',
      preparer: async () => {
        const e = await ecrireChaine(distincts(6));
        await db.journal.update(e[4].id, { hash_courant: e[4].hash_courant.slice(0, 63) });
      },
    },
    {
      nom: 'a deleted entry',
      preparer: async () => {
        const e = await ecrireChaine(distincts(9));
        await db.journal.delete(e[3].id);
      },
    },
    {
      // Not in the instant index: both ways skip it, so the next entry breaks the chain.
      nom: 'an entry without an instant',
      preparer: () => ecrireChaine(distincts(6).map((l, i) => (i === 2 ? { id: l.id } : l))),
    },
    {
      // Several UTF-8 bytes per character and texts longer than the reused byte buffer.
      nom: 'long and accented texts',
      preparer: () => ecrireChaine(distincts(5).map((l, i) => ({ ...l, details: `Bière 🍺 ${'é'.repeat(i * 400)}` }))),
    },
    {
      nom: 'an accented text changed by one character',
      preparer: async () => {
        const e = await ecrireChaine(distincts(5).map((l) => ({ ...l, details: `Bière ${'é'.repeat(500)}` })));
        await db.journal.update(e[4].id, { details: `Biere ${'é'.repeat(500)}` });
      },
    },
  ];

  it.each(cas)('gives the one-read result for $nom at every batch size', async ({ preparer }) => {
    await preparer();
    const attendu = await verifierEnUneLecture();
    for (const taille of [1, 2, 3, 100]) expect(await verifierJournal({ taille }), `batches of ${taille}`).toEqual(attendu);
  });

  it('checks a journal written by journaliser, same-millisecond appends included', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(INSTANT));
    await Promise.all(Array.from({ length: 12 }, (_, i) => journaliser('u', 'CREATION', `${T}:${i}`, 'version=1')));
    expect(await verifierJournal({ taille: 5 })).toEqual({ intact: true, total: 12 });
  });

  it('reports progress after each batch and stops between batches when aborted', async () => {
    await ecrireChaine(distincts(7));
    const vues: [number, number][] = [];
    expect(await verifierJournal({ taille: 3, progression: (n, total) => vues.push([n, total]) })).toEqual({ intact: true, total: 7 });
    expect(vues).toEqual([[3, 7], [6, 7], [7, 7]]);

    const arret = new AbortController();
    const apresArret: number[] = [];
    const verification = verifierJournal({
      taille: 3,
      signal: arret.signal,
      progression: (n) => {
        apresArret.push(n);
        arret.abort(new Error('quitté'));
      },
    });
    await expect(verification).rejects.toThrow('quitté');
    expect(apresArret).toEqual([3]);
  });
});
