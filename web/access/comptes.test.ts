import { beforeEach, describe, expect, it } from 'vitest';
import { db } from '../store/base';
import { baseVide } from '../test/store';
import {
  basculerActifCompte,
  calculerEmpreinte,
  capacitesDuRole,
  creerCompteCollaborateur,
  creerCompteProprietaire,
  filtrerPin,
  genererSelHex,
  libelleRole,
  lireComptes,
  MESSAGE_COLLABORATEUR_INCOMPLET,
  MESSAGE_IDENTIFIANT_EXISTANT,
  MESSAGE_PROPRIETAIRE_EXISTANT,
} from './comptes';

describe('roles', () => {
  it.each([
    ['proprietaire', 'Propriétaire', [true, true, true, true, true, true]],
    ['gestionnaire', 'Gestionnaire', [true, true, false, false, true, true]],
    ['operateur', 'Opérateur', [true, false, false, false, false, false]],
    ['lecteur', 'Lecteur', [false, false, false, false, false, false]],
    ['admin', 'Lecteur', [false, false, false, false, false, false]],
    [undefined, 'Lecteur', [false, false, false, false, false, false]],
  ])('%s → %s', (role, libelle, attendu) => {
    const c = capacitesDuRole(role);
    expect([c.peutEcrire, c.peutSupprimer, c.peutGererEquipe, c.peutGererParametres, c.peutVoirAudit, c.peutModifierPrix]).toEqual(attendu);
    expect(libelleRole(role)).toBe(libelle);
  });
});

describe('PIN input', () => {
  it.each([
    ['12a4b56', '12456'],
    ['1234567', '123456'],
    [' 98-76 54 ', '987654'],
    ['abc', ''],
  ])('%j keeps %j', (saisie, garde) => expect(filtrerPin(saisie)).toBe(garde));
});

describe('PIN and password digest', () => {
  it('matches PBKDF2-HMAC-SHA-256 reference values', async () => {
    expect(await calculerEmpreinte('password', '73616c74', 1)).toBe('120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b');
    expect(await calculerEmpreinte('482915', '000102030405060708090a0b0c0d0e0f')).toBe(
      '96493bc290455cbfc5c2a55d51afa5c13e75d554a21cf2087dcd324ce93a9828',
    );
    expect(await calculerEmpreinte('mot de passe é', '00112233445566778899aabbccddeeff')).toBe(
      '1da74b923cb5013550445723ce6af7991f88030aee44f166c9eb7be2c4d50757',
    );
  });

  it('draws 16-byte salts as 32 lower-case hex characters', () => {
    const a = genererSelHex();
    expect(a).toMatch(/^[0-9a-f]{32}$/);
    expect(genererSelHex()).not.toBe(a);
  });
});

const profil = { nomOrganisme: 'Maquis Le Baobab', signataireNom: '' };

describe('accounts in the store', () => {
  beforeEach(baseVide);

  it('creates the owner with its profile and INITIALISATION entry, letter case kept', async () => {
    const c = await creerCompteProprietaire('  Awa ', '482915', profil);
    expect(c).toMatchObject({ identifiant: 'Awa', nom_affiche: 'Awa', nom_complet: 'Awa', role: 'proprietaire', actif: true });
    expect(c).not.toHaveProperty('mot_de_passe_hash_hex');
    expect(c).not.toHaveProperty('premier_acces');
    expect(c.cree_le).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(c.pin_hash_hex).toBe(await calculerEmpreinte('482915', c.sel_hex));
    expect(await lireComptes()).toEqual([c]);
    expect((await db.parametres.get('structure'))?.valeur).toEqual(profil);
    const [entree] = await db.journal.toArray();
    expect(entree).toMatchObject({ utilisateur: 'Awa', action: 'INITIALISATION', cible: 'appareil_maitre', details: 'Maquis Le Baobab' });
  });

  it("uses the signatory's name as the owner's full name, and refuses a second owner", async () => {
    const c = await creerCompteProprietaire('awa', '482915', { nomOrganisme: 'X', signataireNom: 'Awa Ndiaye' });
    expect(c.nom_complet).toBe('Awa Ndiaye');
    await expect(creerCompteProprietaire('autre', '111111', profil)).rejects.toThrow(MESSAGE_PROPRIETAIRE_EXISTANT);
    expect(await db.comptes.count()).toBe(1);
  });

  it.each([
    ['  ', 'paul', 'secret', '123456'],
    ['Paul', ' ', 'secret', '123456'],
    ['Paul', 'paul', '12345', '123456'],
    ['Paul', 'paul', 'secret', '12345'],
  ])('refuses an incomplete collaborator (%j, %j, %j, %j)', async (nom, ident, mdp, pin) => {
    expect(await creerCompteCollaborateur(nom, ident, mdp, pin, 'operateur', '', 'Awa')).toEqual({
      ok: false,
      message: MESSAGE_COLLABORATEUR_INCOMPLET,
    });
  });

  it('stores a collaborator trimmed and lower-cased, refuses duplicates whatever the case', async () => {
    await creerCompteProprietaire('Awa', '482915', profil);
    const r = await creerCompteCollaborateur(' Paul Mba ', '  PAUL ', '      ', '246810', 'gestionnaire', ' +242 06 ', 'Awa');
    if (!r.ok) throw new Error(r.message);
    expect(r.compte).toMatchObject({
      identifiant: 'paul',
      nom_complet: 'Paul Mba',
      role: 'gestionnaire',
      premier_acces: true,
      telephone_whatsapp: '+242 06',
    });
    // Six spaces are a valid, untrimmed password.
    expect(r.compte.mot_de_passe_hash_hex).toBe(await calculerEmpreinte('      ', r.compte.sel_hex));
    expect(await creerCompteCollaborateur('Awa Bis', 'AWA', 'secret', '123456', 'operateur', '', 'Awa')).toEqual({
      ok: false,
      message: MESSAGE_IDENTIFIANT_EXISTANT,
    });
    expect((await db.journal.toArray()).map((e) => [e.action, e.cible, e.details])).toContainEqual([
      'AJOUT_COLLABORATEUR',
      'paul',
      'gestionnaire',
    ]);
  });

  it('makes one account of two quick creations with the same identifier', async () => {
    const [a, b] = await Promise.all([
      creerCompteCollaborateur('Paul', 'paul', 'secret', '246810', 'operateur', '', 'Awa'),
      creerCompteCollaborateur('Paul', 'Paul', 'secret', '246810', 'operateur', '', 'Awa'),
    ]);
    expect([a.ok, b.ok].sort()).toEqual([false, true]);
    expect([a, b].find((r) => !r.ok)).toEqual({ ok: false, message: MESSAGE_IDENTIFIANT_EXISTANT });
    expect(await db.comptes.count()).toBe(1);
    expect(await db.journal.count()).toBe(1);
  });

  it('gives the same text the same digest as PIN and password, and equal PINs different digests across accounts', async () => {
    const a = await creerCompteCollaborateur('A', 'a', '135790', '135790', 'operateur', '', 'Awa');
    const b = await creerCompteCollaborateur('B', 'b', 'secret', '135790', 'proprietaire', '', 'Awa');
    if (!a.ok || !b.ok) throw new Error('creation');
    expect(a.compte.pin_hash_hex).toBe(a.compte.mot_de_passe_hash_hex);
    expect(a.compte.pin_hash_hex).not.toBe(b.compte.pin_hash_hex);
    expect(b.compte.role).toBe('lecteur');
  });

  it('revokes and reactivates collaborators, never the owner', async () => {
    const owner = await creerCompteProprietaire('Awa', '482915', profil);
    const r = await creerCompteCollaborateur('Paul', 'paul', 'secret', '246810', 'operateur', '', 'Awa');
    if (!r.ok) throw new Error(r.message);
    const avant = await db.journal.count();
    expect(await basculerActifCompte(owner, 'Awa')).toBeNull();
    expect(await db.journal.count()).toBe(avant);

    const revoque = await basculerActifCompte(r.compte, 'Awa');
    expect(revoque?.message).toBe('Accès de paul révoqué immédiatement.');
    expect((await db.comptes.get(r.compte.id))?.actif).toBe(false);
    const reactive = await basculerActifCompte(revoque!.compte, 'Awa');
    expect(reactive?.message).toBe('Compte paul réactivé.');
    expect((await db.journal.orderBy('horodatage').toArray()).slice(-2).map((e) => e.action)).toEqual(['REVOCATION_COLLAB', 'REACTIVATION_COLLAB']);
  });
});
