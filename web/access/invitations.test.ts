import { describe, expect, it } from 'vitest';
import {
  ajouterInvitation,
  annulerInvitationsDe,
  codeDepuisEntier,
  creerInvitation,
  destinataireInvitation,
  ecrireInvitations,
  heureLocale,
  libelleStatutInvitation,
  lireInvitations,
  messageInvitationWhatsApp,
  validerCodeManuel,
  validerInvitation,
  type Invitation,
} from './invitations';
import { ecrireMeta } from '../store/base';
import { baseVide } from '../test/store';

const paul = { id: 'c1', identifiant: 'paul', nom_complet: 'Paul Mba' };
const T0 = Date.parse('2026-12-13T18:00:00.000Z');
const inviter = (o: Partial<Invitation> = {}, tirage = () => 42) => ({
  ...creerInvitation(paul, '+242 06 612 34 56', 'http://192.168.1.20:47820//', [], T0, tirage),
  ...o,
});

describe('invitation codes', () => {
  it.each([
    [0, '000000'],
    [42, '000042'],
    [99999, '099999'],
    [4294967295, '967295'],
    [1000000, '000000'],
  ])('%i gives %s', (n, code) => {
    expect(codeDepuisEntier(n)).toBe(code);
  });

  it('builds the record with its link and a 15-minute expiry', () => {
    expect(inviter()).toEqual({
      code: '000042',
      collaborateur_id: 'c1',
      identifiant: 'paul',
      nom_complet: 'Paul Mba',
      telephone_whatsapp: '+242 06 612 34 56',
      lien_local: 'http://192.168.1.20:47820/rejoindre-equipe?invite=000042',
      cree_le: '2026-12-13T18:00:00.000Z',
      expire_le: '2026-12-13T18:15:00.000Z',
      expire_le_ms: T0 + 900000,
      statut: 'active',
    });
  });

  it('draws again while an open invitation holds the code, not for a used or expired one', () => {
    const tirages = [7, 7, 8];
    const ouverte = inviter({ code: '000007' });
    expect(creerInvitation(paul, '', 'http://x', [ouverte], T0, () => tirages.shift()!).code).toBe('000008');
    for (const fermee of [{ statut: 'consommee' }, { expire_le_ms: T0 - 1 }]) {
      expect(creerInvitation(paul, '', 'http://x', [{ ...ouverte, ...fermee }], T0, () => 7).code).toBe('000007');
    }
  });
});

describe('validating an invitation', () => {
  const fin = T0 + 900000;
  it.each([
    ['valid at the expiry millisecond', {}, '000042', fin, null],
    ['expired one millisecond later', {}, '000042', fin + 1, 'Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire.'],
    ['wrong code', {}, '000043', T0, "Code d'invitation incorrect."],
    ['code with blanks around it', {}, ' 000042 ', T0, null],
    ['reserved is no obstacle', { statut: 'reservee' }, '000042', T0, null],
    ['used, even when also expired', { statut: 'consommee' }, '999999', fin + 1, 'Cette invitation a déjà été utilisée.'],
    ['cancelled comes first', { statut: 'annulee' }, '999999', fin + 1, 'Cette invitation a été annulée.'],
  ] as const)('%s', (_cas, o, code, maintenant, raison) => {
    expect(validerInvitation(inviter(o), code, maintenant)).toEqual(raison ? { valide: false, raison } : { valide: true });
  });

  it('by hand: checks the form, then marks every invitation with the code as used', () => {
    const a = inviter();
    const b = inviter({ collaborateur_id: 'c2' });
    const autre = inviter({ code: '123456' });
    const liste = [a, autre, b];
    expect(validerCodeManuel(liste, '42', T0)).toEqual({ ok: false, message: "Saisissez le code d'invitation à 6 chiffres." });
    expect(validerCodeManuel(liste, '654321', T0)).toEqual({
      ok: false,
      message: "Aucun code d'invitation correspondant trouvé sur cet appareil maître.",
    });
    const r = validerCodeManuel(liste, '000042', T0);
    if (!r.ok) throw new Error(r.message);
    expect(r.liste.map((i) => i.statut)).toEqual(['consommee', 'active', 'consommee']);
    expect(r.message).toBe('Invitation 000042 vérifiée et validée pour Paul Mba (paul). Ce collaborateur peut se connecter.');
    expect(validerCodeManuel(r.liste, '000042', T0)).toEqual({ ok: false, message: 'Cette invitation a déjà été utilisée.' });
  });
});

it("revoking a collaborator cancels their open invitations only, and their code no longer validates", () => {
  const ouverte = inviter();
  const reservee = inviter({ code: '000043', statut: 'reservee' });
  const utilisee = inviter({ code: '000044', statut: 'consommee' });
  const autre = inviter({ code: '000045', collaborateur_id: 'c2' });
  const liste = annulerInvitationsDe([ouverte, reservee, utilisee, autre], 'c1')!;
  expect(liste.map((i) => libelleStatutInvitation(i, T0))).toEqual(['Annulée', 'Annulée', 'Utilisée', 'Active']);
  expect(validerCodeManuel(liste, '000042', T0)).toEqual({ ok: false, message: 'Cette invitation a été annulée.' });
  expect(annulerInvitationsDe(liste, 'c1')).toBeNull();
});

it.each([
  [{}, T0, 'Active'],
  [{ statut: 'reservee' }, T0, 'Réservée'],
  [{}, T0 + 900001, 'Expirée'],
  [{ statut: 'consommee' }, T0 + 900001, 'Utilisée'],
  [{ statut: 'annulee' }, T0, 'Annulée'],
] as const)('an invitation %j at %i reads %s', (o, maintenant, libelle) => {
  expect(libelleStatutInvitation(inviter(o), maintenant)).toBe(libelle);
});

it('keeps 30 invitations, newest first', () => {
  let liste: Invitation[] = [];
  for (let i = 0; i < 31; i++) liste = ajouterInvitation(liste, inviter({ code: String(i).padStart(6, '0') }));
  expect(liste).toHaveLength(30);
  expect(liste[0].code).toBe('000030');
  expect(liste.at(-1)!.code).toBe('000001');
});

describe('WhatsApp invitation', () => {
  it('has 18 lines, no credentials, and names the network or says none', () => {
    const inv = inviter();
    const lignes = messageInvitationWhatsApp('VELMOR Kadro Pro', inv, '', 'Awa Ndong').split('\n');
    expect(lignes).toHaveLength(18);
    expect(lignes[7]).toBe("Connectez votre appareil à le réseau Wi-Fi de l'équipe. L'appareil maître doit être allumé et le partage local actif.");
    expect(lignes[10]).toBe(inv.lien_local);
    expect(lignes[11]).toBe("Code d'invitation : *000042*");
    expect(lignes[12]).toBe(`Valable jusqu'à *${heureLocale(inv.expire_le)}*, soit 15 minutes après sa génération.`);
    expect(lignes[17]).toBe('Si votre invitation a expiré, demandez-en une nouvelle à Awa Ndong.');
    expect(messageInvitationWhatsApp('X', inv, 'Maquis-Wifi', 'A').split('\n')[7]).toMatch(/^Connectez votre appareil à Maquis-Wifi\./);
    expect(heureLocale(inv.expire_le)).toMatch(/^\d\d:\d\d$/);
  });

  it.each([
    ['+242 06 612 34 56', '242066123456'],
    ['+242 ', ''],
    ['', ''],
    ['+237 6 99', ''],
    ['06 612 34 56', '066123456'],
  ])('addresses %j to %j', (numero, attendu) => {
    expect(destinataireInvitation(numero)).toBe(attendu);
  });
});

it('reads the stored list, the caller\'s copy only when none was ever stored, and drops malformed entries', async () => {
  await baseVide();
  const enMemoire = [inviter()];
  expect(await lireInvitations(enMemoire)).toEqual(enMemoire);
  await ecrireInvitations([]);
  expect(await lireInvitations(enMemoire)).toEqual([]);
  await ecrireMeta('invitations_equipe', [enMemoire[0], { code: 7 }, null]);
  expect(await lireInvitations()).toEqual(enMemoire);
});
