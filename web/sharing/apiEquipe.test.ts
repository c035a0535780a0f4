import { describe, expect, it } from 'vitest';
import { creerApiEquipe, etiquetteAppareil, type Fetch } from './apiEquipe';
import { CLE_JETON } from './stockageEquipe';
import { stockagesMemoire } from '../test/serveur';

const reponse = (statut: number, corps: unknown = {}): Fetch => async () =>
  new Response(JSON.stringify(corps), { status: statut, headers: { 'Content-Type': 'application/json' } });
const panne: Fetch = async () => {
  throw new TypeError('Failed to fetch');
};
const api = (f: Fetch) => creerApiEquipe({ fetch: f, stockages: stockagesMemoire() });
const op = { op_uuid: 'u1', type: 'upsert' as const, table: 't', record: { id: 'x' }, cree_le: '', auteur: 'awa' };

describe('results made by the client', () => {
  it.each([
    [401, {}, { ok: false, revoque: true, erreur: 'Session expirée ou révoquée par le Propriétaire.' }],
    [403, { erreur: 'Session révoquée par le Propriétaire.' }, { ok: false, revoque: true, erreur: 'Session révoquée par le Propriétaire.' }],
  ])('snapshot answered %i', async (statut, corps, attendu) => {
    expect(await api(reponse(statut, corps)).lireSnapshotEquipe('j')).toEqual(attendu);
  });

  it('snapshot without network', async () => {
    expect(await api(panne).lireSnapshotEquipe('j')).toEqual({ ok: false, horsLigne: true, erreur: 'Réseau Wi-Fi temporairement inaccessible.' });
  });

  it.each([
    [401, {}, { ok: false, revoque: true, erreur: 'Session révoquée ou expirée.' }],
    [403, {}, { ok: false, erreur: 'Action refusée pour votre rôle.' }],
    [403, { erreur: 'Rôle Lecteur : accès strictement en lecture seule.' }, { ok: false, erreur: 'Rôle Lecteur : accès strictement en lecture seule.' }],
    [409, { current: { id: 'x', version_enregistrement: 4 }, revision: 9 }, { ok: false, conflit: true, current: { id: 'x', version_enregistrement: 4 }, revision: 9, erreur: 'Conflit de version.' }],
    [400, { ok: false, erreur: 'Enregistrement manquant.' }, { ok: false, erreur: 'Enregistrement manquant.' }],
  ])('change answered %i', async (statut, corps, attendu) => {
    expect(await api(reponse(statut, corps)).envoyerMutation('j', op, false)).toMatchObject(attendu);
  });

  it.each([
    ['no network', panne],
    ['an unreadable answer', (async () => new Response('<html>', { status: 200 })) as Fetch],
  ])('change with %s stays for later', async (_cas, f) => {
    expect(await api(f).envoyerMutation('j', op, false)).toEqual({ ok: false, horsLigne: true, erreur: 'Hors ligne : opération mise en attente de synchronisation.' });
  });

  it('sign-in saves the token before answering; sign-out forgets it even when the request fails', async () => {
    const stockages = stockagesMemoire();
    const connexion = creerApiEquipe({ fetch: reponse(200, { ok: true, token: 'abc', compte: {} }), stockages });
    await connexion.connecterCollaborateur({ identifiant: 'awa', sel: '00', pin: '123456', motDePasse: '', codeInvite: '', nouveauPin: '', nouveauMotDePasse: '', etiquette: 'x' });
    expect(stockages.session.getItem(CLE_JETON)).toBe('abc');
    await creerApiEquipe({ fetch: panne, stockages }).fermerSessionEquipe('abc');
    expect(stockages.session.getItem(CLE_JETON)).toBeNull();
  });
});

it.each([
  ['Mozilla/5.0 (Linux; Android 14; SM-A155F) AppleWebKit/537.36 Chrome/126 Mobile Safari/537.36', 'Téléphone / Tablette Android'],
  ['Mozilla/5.0 (iPhone; CPU iPhone OS 17_5 like Mac OS X) AppleWebKit/605.1.15 Mobile/15E148', 'iPhone / iPad'],
  ['Mozilla/5.0 (Windows NT 10.0; Win64; x64) Chrome/126', 'Ordinateur Windows'],
  ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_5) Safari/605.1.15', 'Ordinateur Mac'],
  ['Mozilla/5.0 (X11; Linux x86_64) Firefox/127.0', 'Navigateur collaborateur'],
])('device label of %s', (agent, libelle) => {
  expect(etiquetteAppareil(agent)).toBe(libelle);
});
