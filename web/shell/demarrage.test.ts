import { beforeEach, expect, it } from 'vitest';
import { creerCompteProprietaire } from '../access/comptes';
import { CLE_SESSION, RAISON_DEMARRAGE } from '../access/session';
import { ecrireMeta } from '../store/base';
import { enregistrerFiche, genererExemples } from '../store/fiches';
import { baseVide } from '../test/store';
import { demarrerPrincipal } from './demarrage';
import { remplacerHote } from '../platform/hoteCourant';
import { structureDepuisAssistant, brouillonInitial } from '../profile/structure';

beforeEach(async () => {
  await baseVide();
  sessionStorage.clear();
});

it('boots an empty device to the assistant', async () => {
  expect(await demarrerPrincipal()).toMatchObject({ compte: null, verrouille: false, structure: null, invitations: [] });
});

it('restores the session of this window, the profile, the invitations and the counts without practice records', async () => {
  const structure = structureDepuisAssistant({ ...brouillonInitial(), paysCode: 'SN' });
  const owner = await creerCompteProprietaire('Awa', '482915', structure);
  // Only well-formed invitations are taken.
  await ecrireMeta('invitations_equipe', [{ code: '123456', expire_le: '2026-12-13T18:15:00.000Z' }, { code: '654321' }, null]);
  await genererExemples('Awa');
  await enregistrerFiche('carte_boissons', { designation: 'Essai' }, 'Awa', true);
  sessionStorage.setItem(CLE_SESSION, owner.id);

  const r = await demarrerPrincipal();
  expect(r).toMatchObject({ compte: { id: owner.id }, verrouille: false, telephoneCollaborateur: '+221 ', invitations: [{ code: '123456' }] });
  expect(r.structure).toMatchObject({ paysCode: 'SN', devise: 'FCFA' });
  expect(Object.values(r.comptesFiches).reduce((a, b) => a + b, 0)).toBe(16);

  sessionStorage.clear();
  expect(await demarrerPrincipal()).toMatchObject({ compte: { id: owner.id }, verrouille: true, raison: RAISON_DEMARRAGE });
});

it.each([
  ['an object', { actif: true, ip: '192.168.1.20', port: 47820, url_base: 'http://192.168.1.20:47820', sessions: [], revision: 3 }, true],
  ['JSON text', JSON.stringify({ actif: true, ip: '192.168.1.20', port: 47820, url_base: 'http://192.168.1.20:47820', sessions: [], revision: 3 }), true],
  ['a refusal', new Error('Hôte indisponible'), false],
])('takes the sharing state from the host when it answers %s', async (_cas, reponse, pris) => {
  const invoke = async () => {
    if (reponse instanceof Error) throw reponse;
    return reponse;
  };
  (window as unknown as { __VELMOR_HOTE__?: unknown }).__VELMOR_HOTE__ = { invoke };
  remplacerHote(null);
  try {
    const r = await demarrerPrincipal();
    expect(r.etatWifi?.actif).toBe(pris ? true : undefined);
  } finally {
    delete (window as unknown as { __VELMOR_HOTE__?: unknown }).__VELMOR_HOTE__;
    remplacerHote(null);
  }
});

it('boots with sharing started again on the port it was on when the window closed', async () => {
  const commandes: [string, unknown][] = [];
  const invoke = async (commande: string, args: { port?: unknown }) => {
    commandes.push([commande, args?.port]);
    return commande === 'etat_serveur_wifi'
      ? { actif: false, port: 0, port_a_reprendre: 47825 }
      : { actif: true, ip: '192.168.1.20', port: 47825, url_base: 'http://192.168.1.20:47825', sessions: [], revision: 1 };
  };
  (window as unknown as { __VELMOR_HOTE__?: unknown }).__VELMOR_HOTE__ = { invoke };
  remplacerHote(null);
  try {
    const r = await demarrerPrincipal();
    expect(r.etatWifi).toMatchObject({ actif: true, url_base: 'http://192.168.1.20:47825' });
    expect(commandes).toEqual([['etat_serveur_wifi', undefined], ['demarrer_serveur_wifi', 47825]]);
  } finally {
    delete (window as unknown as { __VELMOR_HOTE__?: unknown }).__VELMOR_HOTE__;
    remplacerHote(null);
  }
});
