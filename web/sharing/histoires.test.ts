// Many devices, random histories: a principal, two phones over the sharing protocol and a second
// site exchanging packages. After each history, once everyone has exchanged and every conflict is
// settled, all hold the same records and no accepted change is lost unless a recorded choice set it
// aside. Failing histories found so far are kept below and replayed first. When the test-only
// program that runs the sharing server alone is named in VELMOR_SERVEUR_HISTOIRES (the test
// command does), the kept histories are replayed against it too and the seeded ones run against it.
import fc from 'fast-check';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import * as base from '../store/base';
import * as fiches from '../store/fiches';
import * as paquet from '../exchange/paquetSync';
import * as resolution from '../exchange/resolution';
import * as conflits from '../exchange/conflitsStockes';
import * as cheminMagasin from '../store/cheminMagasin';
import { histoire, Monde, type Etape, type ServeurHistoires, type Site } from '../test/histoires';
import { demarrerServeurReel, type ServeurReel } from '../test/serveurReel';

export const GRAINE = Number(import.meta.env.VITE_VELMOR_GRAINE) || 20261213;
export const HISTOIRES = Number(import.meta.env.VITE_VELMOR_HISTOIRES) || 200;
const PROGRAMME_SERVEUR = process.env.VELMOR_SERVEUR_HISTOIRES ?? '';

/** Shrunk failing histories, kept as fixtures. */
const FIXTURES: Etape[][] = [
  // A record written on the second site under an id the window also wrote, never exchanged before:
  // the window's higher version replaced the site's without asking.
  [{ t: 'ecrirePrincipal', i: 0 }, { t: 'ecrirePrincipal', i: 0 }, { t: 'ecrireSite', i: 0 }],
  // A phone change refused by the window's newer change, postponed, then a reload of the window.
  [{ t: 'ecrirePrincipal', i: 0 }, { t: 'cycle' }, { t: 'echangeTel', p: 0 }, { t: 'ecrireTel', p: 0, i: 0 }, { t: 'ecrirePrincipal', i: 0 }, { t: 'cycle' }, { t: 'regler', ou: 'principal', choix: 'reporter' }, { t: 'rechargerPrincipal' }],
  // A record deleted by a phone came back from the second site's package with its old content.
  [{ t: 'ecrireTel', p: 0, i: 1 }, { t: 'supprimerTel', i: 1 }, { t: 'cycle' }, { t: 'paquetDuSite' }],
  // A phone's second change, built on its first one that met the window's change, was applied over
  // the window's change without asking.
  [{ t: 'ecrireTel', p: 0, i: 0 }, { t: 'ecrirePrincipal', i: 0 }, { t: 'ecrireTel', p: 0, i: 0 }],
  // A deletion on a phone, then the window's change of the same record before its next pull: the
  // pulled deletion removed the later change.
  [{ t: 'supprimerTel', i: 1 }, { t: 'ecrirePrincipal', i: 1 }],
  // A deletion on the window, then a change on the second site: the window's package deleted it there.
  [{ t: 'supprimerPrincipal', i: 0 }, { t: 'ecrireSite', i: 0 }],
  // A deletion queued on a phone while the server was stopped, then the window's change: the
  // deletion reached the window later and counted as the later one.
  [{ t: 'serveur', coupe: true }, { t: 'supprimerTel', i: 1 }, { t: 'ecrirePrincipal', i: 1 }, { t: 'echangeTel', p: 0 }],
  // A phone's deletion, then a change on the second site: the window's tombstone took the time it
  // pulled the deletion, so its package deleted the later change there.
  [{ t: 'supprimerTel', i: 0 }, { t: 'ecrireSite', i: 0 }, { t: 'enregistrerFormulaire' }],
  // The window deletes a record and writes it again under the same id (version 1 anew); a phone's
  // change of the deleted version read as newer and replaced the window's, before or after it.
  [{ t: 'supprimerPrincipal', i: 1 }, { t: 'ecrireTel', p: 0, i: 1 }, { t: 'ecrirePrincipal', i: 1 }, { t: 'ecrireTel', p: 0, i: 0 }],
  [{ t: 'supprimerPrincipal', i: 1 }, { t: 'ecrirePrincipal', i: 1 }, { t: 'ecrireTel', p: 0, i: 1 }, { t: 'regler', ou: 'principal', choix: 'local' }],
];

let site: Site;

beforeAll(async () => {
  // The second site: the same code bound to a database of its own.
  vi.resetModules();
  vi.doMock('../application', async (original) => {
    const a = await original<typeof import('../application')>();
    return { ...a, APPLICATION: { ...a.APPLICATION, identifiantPaquet: `${a.APPLICATION.identifiantPaquet}.site2` } };
  });
  site = {
    base: await import('../store/base'),
    fiches: await import('../store/fiches'),
    paquet: await import('../exchange/paquetSync'),
    resolution: await import('../exchange/resolution'),
    conflits: await import('../exchange/conflitsStockes'),
    cheminMagasin: await import('../store/cheminMagasin'),
  };
  vi.doUnmock('../application');
  expect(site.base.NOM_BASE).not.toBe(base.NOM_BASE);
});

async function jouerHistoire(etapes: readonly Etape[], choix: readonly boolean[], serveur?: ServeurHistoires): Promise<string[]> {
  const monde = new Monde({ base, fiches, paquet, resolution, conflits, cheminMagasin }, site, serveur);
  try {
    await monde.initialiser();
    for (const e of etapes) await monde.jouer(e);
    await monde.stabiliser((i) => (choix[i % Math.max(choix.length, 1)] ? 'local' : 'distant'));
    return await monde.fautes();
  } finally {
    monde.terminer();
  }
}

afterAll(() => vi.restoreAllMocks());

/** The real server when the test command names its program (a few seconds to start and stop). */
let reel: ServeurReel | undefined;
beforeAll(async () => {
  if (PROGRAMME_SERVEUR) reel = await demarrerServeurReel(PROGRAMME_SERVEUR);
}, 30_000);
afterAll(() => reel?.arreter());

describe('random histories over a principal, two phones and a second site', () => {
  it.each(FIXTURES.map((f, i) => [i, f] as const))('fixture %i still holds with the in-process stand-in', async (_i, etapes) => {
    expect(await jouerHistoire(etapes, [true, false])).toEqual([]);
  });

  it.skipIf(!PROGRAMME_SERVEUR).each(FIXTURES.map((f, i) => [i, f] as const))('fixture %i still holds with the real sharing server', async (_i, etapes) => {
    expect(await jouerHistoire(etapes, [true, false], reel)).toEqual([]);
    expect(await jouerHistoire(etapes, [false, true], reel)).toEqual([]);
    // The phones' changes went through that server.
    if (etapes.some((e) => e.t === 'ecrireTel')) expect((await reel!.etat()).appliques).toBeGreaterThan(0);
  });

  // Against the real server whenever it is there: it runs them at about two thirds of the stand-in's pace.
  it(`holds over ${HISTOIRES} seeded histories (${PROGRAMME_SERVEUR ? 'real sharing server on 127.0.0.1' : 'in-process stand-in'})`, { timeout: 600_000 }, async () => {
    await fc.assert(
      fc.asyncProperty(histoire, fc.array(fc.boolean(), { minLength: 1, maxLength: 6 }), async (etapes, choix) => {
        const fautes = await jouerHistoire(etapes, choix, reel);
        if (fautes.length) throw new Error(fautes.join('\n'));
      }),
      { numRuns: HISTOIRES, seed: GRAINE, endOnFailure: false },
    );
  });
});
