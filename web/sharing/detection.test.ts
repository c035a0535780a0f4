import { afterEach, expect, it } from 'vitest';
import type { Fetch } from './apiEquipe';
import { detecterModeSecondaire, environnementPage } from './detection';
import { remplacerHote } from '../platform/hoteCourant';
import { hoteNavigateur } from '../platform/navigateur';
import type { GenreHote } from '../platform/hoteInterface';

afterEach(() => remplacerHote(null));

const INFO = { mode_principal: true, app_nom: 'VELMOR Kadro Pro', app_version: '1.0.1', structure_nom: 'Chez Awa', revision: 7 };
const json = (corps: unknown, statut = 200): Fetch => async () =>
  new Response(JSON.stringify(corps), { status: statut, headers: { 'Content-Type': 'application/json' } });
const html: Fetch = async () => new Response('<!doctype html>', { status: 200, headers: { 'Content-Type': 'text/html' } });
const panne: Fetch = async () => {
  throw new TypeError('Failed to fetch');
};
const jamais: Fetch = async () => {
  throw new Error('no request expected');
};

it.each([
  ['desktop window, no join path nor code', 'velmor://app/index.html', true, true, jamais, false, ''],
  ['desktop window opened on a join link', 'velmor://app/rejoindre-equipe?invite=123456', false, true, json(INFO), true, '123456'],
  ['plain browser on the principal, no marker', 'http://localhost:5173/', false, false, jamais, false, ''],
  ['phone on the address without a path', 'http://192.168.1.20:47820/', true, false, json(INFO), true, ''],
  ['phone on a join link, principal away', 'http://192.168.1.20:47820/rejoindre-equipe?invite= 482915 ', true, false, panne, true, '482915'],
  ['marker but the server answers 503', 'http://192.168.1.20:47820/', true, false, json({}, 503), false, ''],
  ['code but the answer is not JSON', 'http://192.168.1.20:47820/?invite=482915', true, false, html, false, ''],
  ['marker and JSON without the principal mode', 'http://192.168.1.20:47820/', true, false, json({ ok: true }), false, ''],
  ['join path and JSON without the principal mode', 'http://192.168.1.20:47820/rejoindre-equipe', false, false, json({ ok: true }), true, ''],
])('%s', async (_cas, adresse, marqueur, pontHote, fetch, estSecondaire, inviteParam) => {
  const r = await detecterModeSecondaire({ adresse, marqueur, pontHote, fetch });
  expect(r).toMatchObject({ estSecondaire, inviteParam });
});

it('keeps what the principal announces', async () => {
  const r = await detecterModeSecondaire({ adresse: 'http://10.0.0.2:47820/', marqueur: true, pontHote: false, fetch: json(INFO) });
  expect(r).toEqual({ estSecondaire: true, app_nom: 'VELMOR Kadro Pro', app_version: '1.0.1', structure_nom: 'Chez Awa', revision: 7, inviteParam: '' });
});

it.each([
  ['bureau', true],
  ['android', true],
  ['navigateur', false],
] as [GenreHote, boolean][])('a page run by the %s host has a host bridge: %s', (genre, pontHote) => {
  remplacerHote({ ...hoteNavigateur, genre });
  expect(environnementPage().pontHote).toBe(pontHote);
});
