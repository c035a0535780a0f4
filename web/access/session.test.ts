import { describe, expect, it, vi } from 'vitest';
import type { Compte } from './comptes';
import { choixComptes, etatInitialSession, RAISON_DEMARRAGE, statutPin, verifierConnexion } from './session';

const compte = (identifiant: string, actif = true, extra: Partial<Compte> = {}): Compte => ({
  id: `id-${identifiant}`,
  identifiant,
  nom_affiche: identifiant,
  nom_complet: `Nom ${identifiant}`,
  role: 'operateur',
  sel_hex: `sel-${identifiant}`,
  pin_hash_hex: `ok:${identifiant}`,
  actif,
  cree_le: '2026-01-01T00:00:00.000Z',
  ...extra,
});

const comptes = [compte('Awa', true, { role: 'proprietaire' }), compte('paul'), compte('zoe', false)];
// A stand-in digest: the stored hash of account X is "ok:X" for the PIN 482915.
const empreinte = vi.fn(async (pin: string, sel: string) => (pin === '482915' ? `ok:${sel.slice(4)}` : 'faux'));

describe('sign-in check', () => {
  it.each([
    ['   ', '482915', 'Sélectionnez ou saisissez votre identifiant.', false],
    ['awa', '48291', 'Saisissez votre code PIN personnel à 6 chiffres.', false],
    ['inconnu', '482915', 'Identifiant introuvable sur cet appareil.', false],
    ['ZOE', '482915', 'Ce compte a été révoqué par le Propriétaire.', false],
    ['paul', '000000', 'Code PIN incorrect. Veuillez réessayer.', true],
  ])('%j / %j → %s', async (saisie, pin, message, viderPin) => {
    empreinte.mockClear();
    expect(await verifierConnexion(comptes, saisie, pin, empreinte)).toEqual({ ok: false, message, viderPin });
    // Only a well-formed attempt on a live account costs a digest.
    expect(empreinte).toHaveBeenCalledTimes(viderPin ? 1 : 0);
  });

  it('finds the account whatever the letter case', async () => {
    expect(await verifierConnexion(comptes, ' awa ', '482915', empreinte)).toEqual({ ok: true, compte: comptes[0] });
  });
});

describe('start-up session', () => {
  it.each([
    ['no account', [], null, null, false],
    ['a valid session key', comptes, 'id-paul', 'paul', false],
    ['a key naming a revoked account', comptes, 'id-zoe', 'Awa', true],
    ['no key', comptes, null, 'Awa', true],
  ])('%s', (_cas, liste, cle, courant, verrouille) => {
    const e = etatInitialSession(liste as Compte[], cle as string | null);
    expect(e.compte?.identifiant ?? null).toBe(courant);
    expect(e.verrouille).toBe(verrouille);
    expect(e.raison).toBe(verrouille ? RAISON_DEMARRAGE : '');
  });
});

describe('sign-in account field', () => {
  it('is a text field prefilled with the only active account', () => {
    expect(choixComptes([comptes[0], comptes[2]])).toMatchObject({ liste: false, initial: 'Awa' });
  });
  it('lists active accounts only when two or more are active', () => {
    const c = choixComptes(comptes);
    expect(c.liste).toBe(true);
    expect(c.actifs.map((x) => x.identifiant)).toEqual(['Awa', 'paul']);
  });
});

it.each([
  ['', false, 'Saisissez vos 6 chiffres'],
  ['12345', false, '5 / 6 chiffres saisis'],
  ['123456', false, 'PIN complet — prêt à déverrouiller'],
  ['123456', true, 'Vérification sécurisée…'],
])('PIN status for %j (checking: %s)', (pin, verif, texte) => expect(statutPin(pin, verif)).toBe(texte));
