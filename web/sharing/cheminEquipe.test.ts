import { expect, it, vi } from 'vitest';
import { cheminEquipe } from './cheminEquipe';
import type { ClientEquipe, EtatClientEquipe, ResultatMutation } from './clientEquipe';

function chemin(reponses: ResultatMutation[]) {
  const appliquerMutation = vi.fn(async () => reponses.shift() ?? { ok: true });
  const etat = { tables: { carte_boissons: [{ id: 'a' }, { id: 'f', est_formation: true }, { id: 'v', version_enregistrement: 3 }] } } as unknown as EtatClientEquipe;
  const client = { etat: () => etat, appliquerMutation } as unknown as Pick<ClientEquipe, 'etat' | 'appliquerMutation' | 'appliquerEnsemble'>;
  let n = 0;
  return { appliquerMutation, c: cheminEquipe(client, { uuid: () => `u${++n}`, maintenant: () => Date.parse('2026-03-01T20:00:00.000Z') }) };
}

it('reads the shared records without practice ones and builds the full envelope of a new record', async () => {
  const { c, appliquerMutation } = chemin([{ ok: true }]);
  expect(await c.lire('carte_boissons')).toEqual([{ id: 'a' }, { id: 'v', version_enregistrement: 3 }]);
  const r = await c.ecrire('carte_boissons', { nom: 'Castel', est_exemple: false });
  const record = { nom: 'Castel', est_exemple: false, id: 'u1', op_uuid: 'u2', version_enregistrement: 1, cree_le: '2026-03-01T20:00:00.000Z', modifie_le: '2026-03-01T20:00:00.000Z', est_formation: false };
  // Base 0: the record must not exist yet on the principal.
  expect(appliquerMutation).toHaveBeenCalledWith({ type: 'upsert', table: 'carte_boissons', record, base_version: 0 });
  expect(r).toEqual({ ok: true, record, message: undefined });
});

it.each([
  [{ ok: false, conflit: true }, { ok: false, conflit: true, message: 'Conflit détecté : choisissez la version dans la fenêtre de résolution.' }],
  [{ ok: true, horsLigne: true }, { ok: true, message: 'Hors ligne : fiche enregistrée en brouillon et mise en attente de synchronisation.' }],
  [{ ok: true, record: { id: 'x', version_enregistrement: 5 } }, { ok: true, record: { id: 'x', version_enregistrement: 5 } }],
  [{ ok: false }, { ok: false, message: "Enregistrement refusé par l'appareil maître." }],
])('maps the mutation answer %o of an edit', async (reponse, attendu) => {
  const { c, appliquerMutation } = chemin([reponse]);
  expect(await c.ecrire('carte_boissons', { id: 'x', nom: 'Top' }, 4)).toMatchObject(attendu);
  expect(appliquerMutation).toHaveBeenCalledWith(expect.objectContaining({ base_version: 4, record: expect.objectContaining({ id: 'x', version_enregistrement: 5 }) }));
});

it('deletes one id at a time and stops at the first refusal', async () => {
  const { c, appliquerMutation } = chemin([{ ok: true }, { ok: true, horsLigne: true }, { ok: false, message: 'Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire.' }]);
  expect(await c.supprimer('carte_boissons', ['a', 'b', 'c', 'd'])).toEqual({ ok: false, n: 2, message: 'Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire.' });
  expect(appliquerMutation.mock.calls.map((a) => (a as unknown[])[0])).toEqual(['a', 'b', 'c'].map((id) => ({ type: 'delete', table: 'carte_boissons', id })));
});

it('deletes with the version this phone saw, so the principal compares versions and not clocks', async () => {
  const { c, appliquerMutation } = chemin([{ ok: true }]);
  await c.supprimer('carte_boissons', ['v']);
  expect(appliquerMutation).toHaveBeenCalledWith({ type: 'delete', table: 'carte_boissons', id: 'v', base_version: 3 });
});
