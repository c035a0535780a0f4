import { beforeAll, describe, expect, it, vi } from 'vitest';
import { calculerEmpreinte } from '../access/comptes';
import type { Valeurs } from '../engine/modele';
import {
  creerClientEquipe,
  ESSAIS_PIN_MAX,
  MESSAGE_PIN_INCORRECT,
  MESSAGE_TROP_ESSAIS_PIN,
  RAISON_VERROU_INACTIVITE,
  MESSAGE_EXPIRATION_INACTIVITE, MESSAGE_NON_ENREGISTRE, MESSAGE_SESSION_EXPIREE, MESSAGE_STOCKAGE, type ConflitWifi } from './clientEquipe';
import { CLE_JETON, lireCopie, lireFile, type StockagesEquipe } from './stockageEquipe';
import { reserveNavigateur } from './reserveTables';
import { FauxServeur, stockagesMemoire } from '../test/serveur';
import { moduleParTable } from '../engine/catalogue';
import { ecrituresReglement, situationReglement } from '../encaissement/reglements';
import { cheminEquipe } from './cheminEquipe';
import { lignesComparaison } from '../exchange/conflits';

const T = 'carte_boissons';

function demarrer(serveur: FauxServeur, stockages: StockagesEquipe, prefixe = 'op', enLigne = () => true) {
  let n = 0;
  const horloge = { t: Date.parse('2026-03-01T20:00:00.000Z') };
  const conflits: ConflitWifi[] = [];
  const client = creerClientEquipe({
    fetch: serveur.fetch,
    stockages,
    maintenant: () => horloge.t,
    uuid: () => `${prefixe}-${++n}`,
    surConflit: (c) => conflits.push(c),
    enLigne,
  });
  return { client, conflits, horloge };
}

/** A phone signed in as awa, booted on the principal's snapshot. */
async function monter(fiches: Valeurs[] = []) {
  const serveur = new FauxServeur();
  serveur.tables[T] = fiches;
  const stockages = stockagesMemoire();
  stockages.session.setItem(CLE_JETON, 'jeton-awa');
  const phone = demarrer(serveur, stockages);
  await phone.client.reprendreSession();
  serveur.requetes = [];
  return { serveur, stockages, ...phone };
}

const upsert = (id: string, champs: Valeurs = {}, base_version?: number) => ({
  type: 'upsert' as const,
  table: T,
  record: { id, nom: id, ...champs },
  base_version,
});
const ids = (fiches: readonly Valeurs[]) => fiches.map((f) => f.id);
const idsFile = (s: StockagesEquipe) => lireFile(s).map((o) => o.record?.id ?? o.id);
const sentIds = (s: FauxServeur) => s.mutations().map((m) => (m.record as Valeurs | undefined)?.id ?? m.id);

describe('an operation refused for the role', () => {
  it('stays queued with its reason, is not sent again, and leaves only when the waiter drops it', async () => {
    const { serveur, stockages, client } = await monter([{ id: 'A', nom: 'A', version_enregistrement: 1 }]);
    serveur.coupe = true;
    await client.appliquerMutation({ type: 'delete', table: T, id: 'A', base_version: 1 });
    await client.appliquerMutation(upsert('B'));
    // Back on the Wi-Fi, awa's role no longer allows deletions.
    serveur.coupe = false;
    await client.echangePeriodique();
    expect(lireFile(stockages)).toEqual([expect.objectContaining({ type: 'delete', id: 'A', refus: 'Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire.' })]);
    expect(ids(serveur.tables[T])).toContain('B');
    expect(client.etat().enAttente).toBe(1);

    serveur.requetes = [];
    await client.synchroniser();
    expect(serveur.mutations()).toEqual([]);

    client.abandonnerOperation(lireFile(stockages)[0].op_uuid);
    expect(lireFile(stockages)).toEqual([]);
    expect(client.etat().enAttente).toBe(0);
  });

  it('is not kept when refused while the waiter looks: she reads why at once', async () => {
    const { stockages, client } = await monter([{ id: 'A', nom: 'A', version_enregistrement: 1 }]);
    const r = await client.appliquerMutation({ type: 'delete', table: T, id: 'A', base_version: 1 });
    expect(r).toMatchObject({ ok: false, message: 'Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire.' });
    expect(lireFile(stockages)).toEqual([]);
  });
});

it("keeps a change the principal's disk refused and sends it again, instead of taking the refusal as final", async () => {
  const { serveur, stockages, client } = await monter();
  serveur.disquePlein = true;
  const r = await client.appliquerMutation(upsert('A'));
  expect(r).toMatchObject({ ok: true, enAttente: true, message: expect.stringContaining('disque plein') });
  expect(idsFile(stockages)).toEqual(['A']);
  expect(client.etat().connecte).toBe(true);
  serveur.disquePlein = false;
  await client.echangePeriodique();
  expect(idsFile(stockages)).toEqual([]);
  expect(ids(serveur.tables[T])).toEqual(['A']);
});

describe("the principal's clock", () => {
  it('stamps changes with the principal\'s time, learnt from its answers, when the phone is two hours behind', async () => {
    const { serveur, client, horloge } = await monter();
    serveur.heure = horloge.t + 2 * 3600_000 + 3 * 60_000;
    await client.rafraichirDepuisPrincipal(true);
    expect(client.etat().decalageHorloge).toBe(2 * 3600_000 + 3 * 60_000);
    expect(client.heureMaitre()).toBe(serveur.heure);
    await client.appliquerMutation(upsert('A'));
    expect(serveur.mutations()[0].cree_le).toBe(new Date(serveur.heure).toISOString());
    // An answer without a time leaves the last known offset.
    serveur.heure = null;
    serveur.revision++;
    await client.rafraichirDepuisPrincipal();
    expect(client.etat().decalageHorloge).toBe(2 * 3600_000 + 3 * 60_000);
  });
});

describe('offline queue', () => {
  it('shows offline changes at once and replays them in order; a second failure keeps the rest', async () => {
    const { serveur, stockages, client } = await monter();
    serveur.coupe = true;
    for (const id of ['A', 'B', 'C']) {
      const r = await client.appliquerMutation(upsert(id));
      expect(r).toMatchObject({ ok: true, horsLigne: true, message: 'Hors ligne : opération mise en brouillon local et sera synchronisée au retour du Wi-Fi.' });
    }
    expect(ids(client.etat().tables[T])).toEqual(['C', 'B', 'A']);
    expect(client.etat()).toMatchObject({ connecte: false, enAttente: 3 });

    serveur.coupe = false;
    serveur.avantCoupure = 1;
    await client.echangePeriodique();
    expect(ids(serveur.tables[T])).toEqual(['A']);
    expect(idsFile(stockages)).toEqual(['B', 'C']);
    expect(client.etat().connecte).toBe(false);

    serveur.avantCoupure = null;
    serveur.coupe = false;
    serveur.requetes = [];
    await client.echangePeriodique();
    expect(serveur.chemins()).toEqual(['/api/wifi/mutate', '/api/wifi/mutate', '/api/wifi/changements']);
    expect(ids(serveur.tables[T])).toEqual(['A', 'B', 'C']);
    expect(lireFile(stockages)).toEqual([]);
    expect(client.etat()).toMatchObject({ connecte: true, enAttente: 0 });
    // The author stays on the phone; the server reads the wire members only.
    expect(Object.keys(serveur.mutations()[0]).sort()).toEqual(['cree_le', 'force', 'op_uuid', 'record', 'table', 'type']);
    expect(serveur.mutations()[0].force).toBe(false);
  });

  it('never runs two exchanges at once: a tick finding one under way is skipped', async () => {
    const { serveur, client } = await monter();
    serveur.retenir.add('/api/wifi/info');
    const premier = client.echangePeriodique();
    const second = client.echangePeriodique();
    await second;
    await vi.waitFor(() => expect(serveur.chemins()).toEqual(['/api/wifi/info']));
    serveur.liberer();
    await premier;
    expect(serveur.chemins()).toEqual(['/api/wifi/info']);
  });

  it('keeps a change made while a replay runs, and operations another page stored meanwhile', async () => {
    const { serveur, stockages, client } = await monter();
    serveur.coupe = true;
    await client.appliquerMutation(upsert('A'));
    serveur.coupe = false;
    serveur.retenir.add('/api/wifi/mutate');
    const tick = client.echangePeriodique();
    await vi.waitFor(() => expect(sentIds(serveur)).toEqual(['A']));

    const change = client.appliquerMutation(upsert('B'));
    const autrePage = { op_uuid: 'autre', type: 'upsert', table: T, record: { id: 'Z' }, cree_le: '', auteur: 'paul' };
    stockages.local.setItem('velmor-wifi-offline-queue', JSON.stringify([...lireFile(stockages), autrePage]));
    expect(idsFile(stockages)).toEqual(['A', 'B', 'Z']);

    serveur.retenir.clear();
    serveur.liberer();
    await tick;
    expect(idsFile(stockages)).toEqual(['B', 'Z']);
    expect(await change).toMatchObject({ ok: true, record: { id: 'B', version_enregistrement: 1 } });
    expect(ids(serveur.tables[T])).toEqual(['A', 'B']);
    expect(idsFile(stockages)).toEqual(['Z']);
  });

  it.each([
    ['a replayed operation', true],
    ['a live change', false],
  ])('signs out on 401 to %s and keeps the whole queue for the next session', async (_cas, horsLigneAvant) => {
    const { serveur, stockages, client } = await monter();
    if (horsLigneAvant) {
      serveur.coupe = true;
      await client.appliquerMutation(upsert('A'));
      serveur.coupe = false;
    }
    serveur.sessions.clear();
    const r = horsLigneAvant ? (await client.echangePeriodique(), null) : await client.appliquerMutation(upsert('A'));
    // One truth: the change is queued, and the waiter is told so (typing it again would send it twice).
    if (r) expect(r).toMatchObject({ ok: true, enAttente: true, message: MESSAGE_SESSION_EXPIREE });
    expect(idsFile(stockages)).toEqual(['A']);
    expect(client.etat()).toMatchObject({ token: '', compte: null, messageRejoindre: 'Session révoquée par le Propriétaire.', dernierIdentifiant: 'awa' });
    expect(stockages.session.getItem(CLE_JETON)).toBeNull();
  });

  it('after a Wi-Fi cut longer than the idle rule, says what happened and keeps the work; a revoked account’s work is dropped only on request', async () => {
    const { serveur, stockages, client } = await monter();
    serveur.coupe = true;
    await client.appliquerMutation(upsert('A'));
    await client.appliquerMutation(upsert('B'));
    serveur.coupe = false;
    serveur.sessions.clear();
    serveur.erreurSession = MESSAGE_EXPIRATION_INACTIVITE;
    await client.echangePeriodique();
    expect(client.etat()).toMatchObject({
      token: '',
      messageRejoindre: 'Session expirée pendant la coupure du Wi-Fi : reconnectez-vous, vos 2 opérations seront envoyées.',
      dernierIdentifiant: 'awa',
    });
    expect(idsFile(stockages)).toEqual(['A', 'B']);
    expect(client.abandonnerOperations('paul')).toBe(0);
    expect(client.abandonnerOperations('awa')).toBe(2);
    expect(idsFile(stockages)).toEqual([]);
    expect(client.etat().file).toEqual([]);
  });

  it('replays an operation only under the account that made it', async () => {
    const { serveur, stockages, client } = await monter();
    const dePaul = { op_uuid: 'p1', type: 'upsert', table: T, record: { id: 'P' }, cree_le: '', auteur: 'paul' };
    stockages.local.setItem('velmor-wifi-offline-queue', JSON.stringify([dePaul]));
    serveur.coupe = true;
    await client.appliquerMutation(upsert('A'));
    expect(client.etat().enAttente).toBe(1);
    expect(ids(client.etat().tables[T])).toEqual(['A']);
    serveur.coupe = false;
    await client.echangePeriodique();
    expect(sentIds(serveur).filter((id) => id === 'P')).toEqual([]);
    expect(idsFile(stockages)).toEqual(['P']);

    await client.deconnecter();
    serveur.sessions.set('jeton-paul', 'paul');
    await client.ouvrirSession({ ok: true, token: 'jeton-paul', compte: { identifiant: 'paul', role: 'gestionnaire' } });
    expect(client.etat().enAttente).toBe(1);
    await client.echangePeriodique();
    expect(ids(serveur.tables[T])).toEqual(['A', 'P']);
    expect(lireFile(stockages)).toEqual([]);
  });

  it('reports a queue that cannot be written instead of showing the change as saved', async () => {
    const { serveur, stockages, client } = await monter();
    stockages.local.refuser = true;
    serveur.coupe = true;
    expect(await client.appliquerMutation(upsert('A'))).toEqual({ ok: false, message: MESSAGE_NON_ENREGISTRE });
    expect(client.etat()).toMatchObject({ alerteStockage: MESSAGE_STOCKAGE, enAttente: 0 });
    expect(client.etat().tables[T]).toEqual([]);
    // Online, the change still goes straight to the principal.
    serveur.coupe = false;
    expect(await client.appliquerMutation(upsert('B'))).toMatchObject({ ok: true, record: { id: 'B' } });
    expect(ids(client.etat().tables[T])).toEqual(['B']);
  });
});

describe('versions and conflicts', () => {
  const X = { id: 'X', nom: 'Castel', prix: 500, version_enregistrement: 3 };

  /** Two offline edits of X (the second from the version the first showed), one of Y. */
  async function editionsHorsLigne() {
    const m = await monter([{ ...X }, { id: 'Y', nom: 'Top', version_enregistrement: 1 }]);
    m.serveur.coupe = true;
    await m.client.appliquerMutation(upsert('X', { prix: 600, version_enregistrement: 4 }, 3));
    await m.client.appliquerMutation(upsert('X', { prix: 700, version_enregistrement: 5 }, 4));
    await m.client.appliquerMutation(upsert('Y', { nom: 'Top Pamplemousse', version_enregistrement: 2 }, 1));
    m.serveur.coupe = false;
    m.serveur.requetes = [];
    return m;
  }

  it('consecutive offline edits keep the first base version and replay without a conflict of their own', async () => {
    const { serveur, stockages, client, conflits } = await editionsHorsLigne();
    expect(lireFile(stockages).map((o) => o.base_version)).toEqual([3, 3, 1]);
    await client.echangePeriodique();
    expect(serveur.mutations().map((m) => m.base_version)).toEqual([3, 4, 1]);
    expect(conflits).toEqual([]);
    expect(serveur.fiche('X')).toMatchObject({ prix: 700, version_enregistrement: 5 });
  });

  it('a 409 holds the record with its later edits; keeping the local version sends it on the principal version, not forced', async () => {
    const { serveur, stockages, client, conflits } = await editionsHorsLigne();
    serveur.tables[T][0] = { ...X, prix: 650, version_enregistrement: 4 };
    await client.echangePeriodique();
    expect(sentIds(serveur)).toEqual(['X', 'Y']);
    expect(conflits).toHaveLength(1);
    const c = conflits[0];
    expect(c).toMatchObject({ id: 'X', table: T, source: 'wifi', local: { prix: 700 }, distant: { prix: 650, version_enregistrement: 4 } });
    expect(c.operation.base_version).toBe(3);
    expect(idsFile(stockages)).toEqual(['X', 'X']);
    expect(client.etat().tables[T].find((f) => f.id === 'X')).toMatchObject({ prix: 700 });

    serveur.requetes = [];
    await client.echangePeriodique();
    expect(serveur.mutations()).toEqual([]);

    expect(await client.garderVersionLocale(c)).toMatchObject({ ok: true });
    expect(serveur.mutations()).toEqual([expect.objectContaining({ op_uuid: 'op-4', base_version: 4, force: false, record: expect.objectContaining({ prix: 700 }) })]);
    expect(serveur.fiche('X')).toMatchObject({ prix: 700, version_enregistrement: 5 });
    expect(lireFile(stockages)).toEqual([]);
  });

  it('keeping the local version after a third change raises a new conflict instead of overwriting it', async () => {
    const { serveur, client, conflits } = await editionsHorsLigne();
    serveur.tables[T][0] = { ...X, prix: 650, version_enregistrement: 4 };
    await client.echangePeriodique();
    serveur.tables[T][0] = { ...X, prix: 800, version_enregistrement: 5 };
    expect(await client.garderVersionLocale(conflits[0])).toMatchObject({ ok: false, conflit: true });
    expect(conflits).toHaveLength(2);
    expect(conflits[1]).toMatchObject({ distant: { prix: 800 }, local: { prix: 700 } });
    expect(serveur.fiche('X')).toMatchObject({ prix: 800 });
  });

  it('taking the remote version drops the record’s queued edits and shows the principal’s', async () => {
    const { serveur, stockages, client, conflits } = await editionsHorsLigne();
    serveur.tables[T][0] = { ...X, prix: 650, version_enregistrement: 4 };
    await client.echangePeriodique();
    await client.prendreVersionDistante(conflits[0]);
    expect(lireFile(stockages)).toEqual([]);
    expect(client.etat().tables[T].find((f) => f.id === 'X')).toMatchObject({ prix: 650 });
  });

  it('a postponed conflict stays queued: ticks skip it, "Synchroniser" and a reload bring it back', async () => {
    const { serveur, stockages, client, conflits } = await editionsHorsLigne();
    serveur.tables[T][0] = { ...X, prix: 650, version_enregistrement: 4 };
    await client.echangePeriodique();
    client.reporterConflit(conflits[0]);
    serveur.requetes = [];
    await client.echangePeriodique();
    expect(serveur.mutations()).toEqual([]);
    expect(client.etat().enAttente).toBe(2);

    await client.synchroniser();
    expect(conflits).toHaveLength(2);

    const recharge = demarrer(serveur, stockages, 'apres');
    await recharge.client.reprendreSession();
    await recharge.client.echangePeriodique();
    expect(recharge.conflits).toHaveLength(1);
    expect(idsFile(stockages)).toEqual(['X', 'X']);
  });
});

describe('a bill changed on the window and on a phone', () => {
  const A = 'tables_additions';
  // Table 3's bill as the phone received it; the server remembers its lineage as the window writes it.
  const addition = { id: 'b', op_uuid: 'w1', version_enregistrement: 2, numero_table: 'Table 3 — Cabaret', quantite: 2, prix_unitaire: 1000, montant_total: 2000, montant_verse: 0, reste_a_payer: 2000, statut: 'En service' };

  async function paiementPendantAjout(owner: Valeurs) {
    const m = await monter();
    m.serveur.tables[A] = [{ ...addition }];
    await m.client.rafraichirDepuisPrincipal(true);
    // The owner adds to the bill on the window while the waiter records the payment.
    m.serveur.tables[A] = [{ ...addition, ...owner, op_uuid: 'w2', version_enregistrement: 3, ascendance: ['w1'] }];
    m.serveur.requetes = [];
    const r = await m.client.appliquerMutation({ type: 'upsert', table: A, base_version: 2, record: { ...addition, montant_verse: 5000, reste_a_payer: 0, statut: 'Payé' } });
    return { ...m, r };
  }

  it("keeps the owner's 2 beers and the waiter's payment without asking, since they changed different fields", async () => {
    const { serveur, stockages, client, conflits, r } = await paiementPendantAjout({ quantite: 4, montant_total: 4000, reste_a_payer: 4000 });
    expect(r).toMatchObject({ ok: true });
    expect(conflits).toEqual([]);
    expect(serveur.mutations().map((m) => m.base_version)).toEqual([2, 3]);
    expect(serveur.tables[A][0]).toMatchObject({ quantite: 4, montant_total: 4000, montant_verse: 5000, reste_a_payer: 0, statut: 'Payé', version_enregistrement: 4 });
    expect(lireFile(stockages)).toEqual([]);
    expect(client.etat().tables[A][0]).toMatchObject({ quantite: 4, montant_verse: 5000 });
  });

  it('asks only about the field both changed, and either answer keeps the other side’s other changes', async () => {
    const { serveur, client, conflits, r } = await paiementPendantAjout({ quantite: 4, statut: 'Ardoise' });
    expect(r).toMatchObject({ ok: false, conflit: true });
    expect(r.message).not.toContain('409');
    expect(conflits).toHaveLength(1);
    expect(conflits[0].base).toMatchObject({ op_uuid: 'w1' });
    await client.prendreVersionDistante(conflits[0]);
    expect(serveur.tables[A][0]).toMatchObject({ quantite: 4, montant_verse: 5000, statut: 'Ardoise', reste_a_payer: 0 });
  });
});

describe('a settlement taken on a phone', () => {
  const A = 'tables_additions';
  const C = 'caisse_maquis';
  const addition = { id: 'b', op_uuid: 'w1', version_enregistrement: 2, numero_ticket: 'TAB-2026-0042', client_nom: 'Essomba', quantite: 2, prix_unitaire: 1400, montant_total: 2800, montant_verse: 0, reste_a_payer: 2800, statut: 'Ardoise' };

  async function encaisserHorsLigne() {
    const m = await monter();
    m.serveur.tables[A] = [{ ...addition }];
    m.serveur.tables[C] = [];
    await m.client.rafraichirDepuisPrincipal(true);
    m.serveur.coupe = true;
    const chemin = cheminEquipe(m.client, { uuid: () => `u-${Math.random()}`, maintenant: () => m.horloge.t });
    const maintenant = new Date(m.horloge.t);
    const ecrites = await chemin.ecrireEnsemble!(
      ecrituresReglement(situationReglement(moduleParTable(A)!, addition, { [A]: [addition] })!, { montant: 2800, mode: 'Espèces', responsable: 'awa', soiree: '01/03/2026', maintenant }),
    );
    return { ...m, ecrites };
  }

  it('queues the bill and the till entry as one operation offline, shows both, and sends them together', async () => {
    const { serveur, stockages, client, ecrites } = await encaisserHorsLigne();
    expect(ecrites.map((f) => f.montant_verse ?? f.montant_mvt)).toEqual([2800, 2800]);
    expect(lireFile(stockages)).toEqual([expect.objectContaining({ type: 'lot' })]);
    expect(client.etat().tables[A][0]).toMatchObject({ montant_verse: 2800, statut: 'Payé' });
    expect(client.etat().tables[C]).toEqual([expect.objectContaining({ type_mouvement: 'Entrée', montant_mvt: 2800 })]);
    expect(client.etat().nonSynchronisees).toEqual({ [A]: ['b'], [C]: [ecrites[1].id] });

    serveur.coupe = false;
    serveur.requetes = [];
    await client.echangePeriodique();
    expect(serveur.mutations()).toHaveLength(1);
    expect(serveur.tables[A][0]).toMatchObject({ montant_verse: 2800, statut: 'Payé', version_enregistrement: 3 });
    expect(serveur.tables[C]).toHaveLength(1);
    expect(serveur.tirer().mutations).toEqual([expect.objectContaining({ type: 'lot', mutations: [expect.anything(), expect.anything()] })]);
    expect(lireFile(stockages)).toEqual([]);
  });

  it('merges with an unrelated change on the window, and a payment taken there too leaves none of this one behind if the waiter takes it', async () => {
    const fusion = await encaisserHorsLigne();
    fusion.serveur.tables[A] = [{ ...addition, client_nom: 'Essomba Paul', op_uuid: 'w2', version_enregistrement: 3, ascendance: ['w1'] }];
    fusion.serveur.coupe = false;
    await fusion.client.echangePeriodique();
    expect(fusion.conflits).toEqual([]);
    expect(fusion.serveur.tables[A][0]).toMatchObject({ client_nom: 'Essomba Paul', montant_verse: 2800, statut: 'Payé' });
    expect(fusion.serveur.tables[C]).toHaveLength(1);

    const double = await encaisserHorsLigne();
    double.serveur.tables[A] = [{ ...addition, montant_verse: 2800, reste_a_payer: 0, statut: 'Payé', mode_reglement: 'Orange Money', op_uuid: 'w2', version_enregistrement: 3, ascendance: ['w1'] }];
    double.serveur.coupe = false;
    await double.client.echangePeriodique();
    expect(double.conflits).toHaveLength(1);
    expect(double.conflits[0]).toMatchObject({ table: A, id: 'b', reglement: true });
    // The same amount raised on both devices is two payments: asked, not merged into one.
    expect(lignesComparaison(double.conflits[0]).map((l) => l.cle)).toEqual(['montant_verse', 'statut']);
    await double.client.prendreVersionDistante(double.conflits[0]);
    expect(lireFile(double.stockages)).toEqual([]);
    expect(double.serveur.tables[C]).toEqual([]);
  });
});

describe('records not synchronised', () => {
  it('marks what the queue still changes and what the principal holds for a choice, across a reload, until settled', async () => {
    const m = await monter([{ id: 'X', nom: 'Castel', version_enregistrement: 1 }, { id: 'Y', nom: 'Top', version_enregistrement: 1 }]);
    m.serveur.coupe = true;
    await m.client.appliquerMutation(upsert('Z', { version_enregistrement: 1 }));
    expect(m.client.etat().nonSynchronisees).toEqual({ [T]: ['Z'] });

    // Sent; meanwhile the principal met a change of Y it holds for the owner's choice.
    m.serveur.coupe = false;
    m.serveur.conflits = [{ table: T, id: 'Y' }, { table: 'inconnue', id: 'Q' }];
    await m.client.echangePeriodique();
    expect(m.client.etat().nonSynchronisees).toEqual({ [T]: ['Y'] });

    // A reload with the principal out of reach keeps the mark from the last copy.
    m.serveur.coupe = true;
    const recharge = demarrer(m.serveur, m.stockages, 'apres');
    await recharge.client.reprendreSession();
    expect(recharge.client.etat().nonSynchronisees).toEqual({ [T]: ['Y'] });

    m.serveur.coupe = false;
    m.serveur.conflits = [];
    m.serveur.revision++;
    await recharge.client.rafraichirDepuisPrincipal(true);
    expect(recharge.client.etat().nonSynchronisees).toEqual({});
  });
});

describe('session and polling', () => {
  it('a reload while the principal is away keeps the session and lays the queue over the last tables', async () => {
    const { serveur, stockages, client } = await monter([{ id: 'X', nom: 'Castel', version_enregistrement: 1 }]);
    serveur.coupe = true;
    await client.appliquerMutation(upsert('N'));

    const recharge = demarrer(serveur, stockages, 'apres');
    await recharge.client.reprendreSession();
    expect(recharge.client.etat()).toMatchObject({ token: 'jeton-awa', compte: { identifiant: 'awa' }, connecte: false, enAttente: 1 });
    expect(ids(recharge.client.etat().tables[T])).toEqual(['N', 'X']);

    serveur.coupe = false;
    await recharge.client.echangePeriodique();
    expect(ids(serveur.tables[T])).toEqual(['X', 'N']);
    expect(recharge.client.etat()).toMatchObject({ connecte: true, enAttente: 0 });
  });

  it('keeps a copy too large for the session storage in the reserve, reads only what changed since it after a reload, and forgets it with the session', async () => {
    const serveur = new FauxServeur();
    serveur.tables[T] = Array.from({ length: 40 }, (_, i) => ({ id: `b${i}`, nom: 'Castel bien glacée '.repeat(5) }));
    const stockages = { ...stockagesMemoire(), reserve: reserveNavigateur()! };
    stockages.session.plafond = 2000;
    stockages.session.setItem(CLE_JETON, 'jeton-awa');
    await demarrer(serveur, stockages).client.reprendreSession();
    await vi.waitFor(() => expect(lireCopie(stockages)?.enReserve).toBe(true));

    // The principal away, a reload still shows the tables.
    serveur.coupe = true;
    const horsLigne = demarrer(serveur, stockages, 'b');
    await horsLigne.client.reprendreSession();
    expect(horsLigne.client.etat()).toMatchObject({ connecte: false, compte: { identifiant: 'awa' } });
    expect(horsLigne.client.etat().tables[T]).toHaveLength(40);

    serveur.coupe = false;
    serveur.requetes = [];
    await demarrer(serveur, stockages, 'c').client.reprendreSession();
    expect(serveur.requetes.map((r) => r.adresse)).toEqual([`/api/wifi/changements?depuis=${serveur.revision}&epoque=e1`]);

    serveur.sessions.clear();
    await demarrer(serveur, stockages, 'd').client.reprendreSession();
    await vi.waitFor(async () => expect(await stockages.reserve.lire()).toBeNull());
  });

  it.each([
    ['revoked', (s: FauxServeur) => s.sessions.clear(), null, 'Session révoquée par le Propriétaire.'],
    ['unreachable, no copy kept', (s: FauxServeur) => (s.coupe = true), 'jeton-awa', 'Réseau Wi-Fi temporairement inaccessible.'],
  ])('boot with a saved token, principal %s', async (_cas, preparer, jetonGarde, message) => {
    const serveur = new FauxServeur();
    const stockages = stockagesMemoire();
    stockages.session.setItem(CLE_JETON, 'jeton-awa');
    preparer(serveur);
    const { client } = demarrer(serveur, stockages);
    await client.reprendreSession();
    expect(client.etat()).toMatchObject({ token: '', compte: null, messageRejoindre: message });
    expect(stockages.session.getItem(CLE_JETON)).toBe(jetonGarde);
  });

  it('polls the public info and reads what changed only when the revision moved', async () => {
    const { serveur, client } = await monter();
    await client.echangePeriodique();
    expect(serveur.chemins()).toEqual(['/api/wifi/info']);
    serveur.revision++;
    serveur.requetes = [];
    await client.echangePeriodique();
    expect(serveur.chemins()).toEqual(['/api/wifi/info', '/api/wifi/changements']);
    serveur.coupe = true;
    await client.echangePeriodique();
    expect(client.etat().connecte).toBe(false);
  });

  it('polls the info with its token, which keeps the session alive, and learns of a revocation at the next poll', async () => {
    const { serveur, client } = await monter();
    await client.echangePeriodique();
    expect(serveur.requetes.map((r) => [r.chemin, r.enTetes.Authorization])).toEqual([['/api/wifi/info', `Bearer ${client.etat().token}`]]);
    serveur.sessions.clear();
    await client.echangePeriodique();
    expect(client.etat()).toMatchObject({ token: '', messageRejoindre: 'Session révoquée par le Propriétaire.' });
  });

  it('signing out closes the server session, forgets the token and keeps the queue', async () => {
    const { serveur, stockages, client } = await monter();
    serveur.coupe = true;
    await client.appliquerMutation(upsert('A'));
    serveur.coupe = false;
    await client.deconnecter();
    expect(serveur.requetes.at(-1)).toMatchObject({ chemin: '/api/wifi/logout', enTetes: { Authorization: 'Bearer jeton-awa' } });
    expect(client.etat()).toMatchObject({ token: '', compte: null, messageRejoindre: "Vous avez été déconnecté de l'équipe." });
    expect(stockages.session.getItem(CLE_JETON)).toBeNull();
    expect(idsFile(stockages)).toEqual(['A']);
    expect(await client.appliquerMutation(upsert('B'))).toEqual({ ok: false, message: 'Session Wi-Fi non active.' });
  });
});

describe('a locked phone', () => {
  const SEL = '00112233445566778899aabbccddeeff';
  const empreintes = { pin: '', mdp: '' };
  beforeAll(async () => {
    empreintes.pin = await calculerEmpreinte('123456', SEL);
    empreintes.mdp = await calculerEmpreinte('secret1', SEL);
  });

  /** The principal's sign-in for awa (password "secret1", PIN 123456): each one opens a new session. */
  function avecConnexion(serveur: FauxServeur) {
    let n = 0;
    const base = serveur.fetch;
    serveur.fetch = async (adresse, init = {}) => {
      if (adresse !== '/api/wifi/login') return base(adresse, init);
      const corps = JSON.parse(init.body as string) as Record<string, unknown>;
      serveur.requetes.push({ chemin: adresse, adresse, methode: 'POST', corps, enTetes: {} });
      if (serveur.coupe) throw new TypeError('Failed to fetch');
      const bon = corps.identifiant === 'awa' && corps.pin_hash_hex === empreintes.pin && corps.mot_de_passe_hash_hex === empreintes.mdp;
      if (!bon) return new Response(JSON.stringify({ ok: false, erreur: 'Identifiants incorrects.' }), { status: 401 });
      const token = `jeton-awa-${++n}`;
      serveur.sessions.set(token, 'awa');
      return new Response(JSON.stringify({ ok: true, token, compte: { identifiant: 'awa', role: 'operateur' }, structure: {} }), { status: 200 });
    };
    return serveur;
  }

  /** Awa signs in on the join page with her password and PIN. */
  async function connecter(enLigne = () => true) {
    const serveur = avecConnexion(new FauxServeur());
    const stockages = stockagesMemoire();
    const phone = demarrer(serveur, stockages, 'op', enLigne);
    const r = await phone.client.connecterCollaborateur({
      identifiant: 'awa', sel: SEL, pin: '123456', motDePasse: 'secret1', codeInvite: '', nouveauPin: '', nouveauMotDePasse: '', etiquette: 'Téléphone',
    });
    await phone.client.ouvrirSession(r);
    serveur.requetes = [];
    return { serveur, stockages, ...phone };
  }

  it('idle for 6 minutes, resumes with the PIN alone, after a reload too, and never keeps the PIN or password', async () => {
    const { serveur, stockages, client, horloge } = await connecter();
    const jeton = client.etat().token;
    horloge.t += 6 * 60_000;
    expect(client.verrouiller(RAISON_VERROU_INACTIVITE)).toBe(true);
    expect(client.etat()).toMatchObject({ verrouille: true, raisonVerrou: RAISON_VERROU_INACTIVITE, token: jeton, compte: { identifiant: 'awa' } });
    const stocke = JSON.stringify([stockages.session, stockages.local]);
    for (const secret of ['123456', 'secret1', empreintes.pin, empreintes.mdp]) expect(stocke).not.toContain(secret);

    // A reload does not lift the lock.
    const recharge = demarrer(serveur, stockages, 'apres');
    await recharge.client.reprendreSession();
    expect(recharge.client.etat()).toMatchObject({ verrouille: true, token: jeton });

    for (const phone of [client, recharge.client]) {
      expect(await phone.deverrouiller('654321')).toBe(MESSAGE_PIN_INCORRECT);
      expect(phone.etat().verrouille).toBe(true);
      expect(await phone.deverrouiller('123456')).toBe('');
      expect(phone.etat()).toMatchObject({ verrouille: false, token: jeton, compte: { identifiant: 'awa' } });
    }
    expect(serveur.chemins()).not.toContain('/api/wifi/login');
  }, 30000);

  it('after a Wi-Fi cut longer than the server keeps an idle session, locks, takes bills with the principal closed, and the PIN signs in again', async () => {
    const { serveur, stockages, client } = await connecter();
    serveur.coupe = true;
    await client.appliquerMutation(upsert('A'));
    serveur.coupe = false;
    serveur.sessions.clear();
    serveur.erreurSession = MESSAGE_EXPIRATION_INACTIVITE;
    await client.echangePeriodique();
    expect(client.etat()).toMatchObject({
      verrouille: true,
      compte: { identifiant: 'awa' },
      raisonVerrou: 'Session expirée pendant la coupure du Wi-Fi : saisissez votre PIN pour reprendre, vos 1 opérations seront envoyées.',
    });

    // The owner's program is closed meanwhile: the PIN still unlocks, and bills wait on the phone.
    serveur.coupe = true;
    expect(await client.deverrouiller('123456')).toBe('');
    expect(client.etat().verrouille).toBe(false);
    expect(await client.appliquerMutation(upsert('B'))).toMatchObject({ ok: true, horsLigne: true });
    expect(idsFile(stockages)).toEqual(['A', 'B']);

    serveur.coupe = false;
    await client.echangePeriodique();
    expect(serveur.requetes.find((r) => r.chemin === '/api/wifi/login')?.corps).toMatchObject({ identifiant: 'awa', pin_hash_hex: empreintes.pin, mot_de_passe_hash_hex: empreintes.mdp, code_invite: '' });
    expect(client.etat()).toMatchObject({ token: 'jeton-awa-2', connecte: true, enAttente: 0 });
    expect(ids(serveur.tables[T])).toEqual(['A', 'B']);
    expect(idsFile(stockages)).toEqual([]);
  }, 30000);

  it(`asks for the whole sign-in after ${ESSAIS_PIN_MAX} wrong PINs, a reload giving no more, keeping the queue`, async () => {
    const premier = await connecter();
    premier.serveur.coupe = true;
    await premier.client.appliquerMutation(upsert('A'));
    premier.client.verrouiller();
    expect(await premier.client.deverrouiller('000000')).toBe(MESSAGE_PIN_INCORRECT);
    const { stockages } = premier;
    const { client } = demarrer(premier.serveur, stockages, 'apres');
    await client.reprendreSession();
    for (let i = 2; i < ESSAIS_PIN_MAX; i++) expect(await client.deverrouiller('000000')).toBe(MESSAGE_PIN_INCORRECT);
    expect(await client.deverrouiller('000000')).toBe(MESSAGE_TROP_ESSAIS_PIN);
    expect(client.etat()).toMatchObject({ token: '', compte: null, verrouille: false, messageRejoindre: MESSAGE_TROP_ESSAIS_PIN, dernierIdentifiant: 'awa' });
    expect(stockages.session.getItem(CLE_JETON)).toBeNull();
    expect(idsFile(stockages)).toEqual(['A']);
  }, 60000);
});

describe('what the phone says happened', () => {
  it.each([
    [true, 'maitre'],
    [false, 'wifi'],
  ] as const)('offline with a network %s, names the cause %s', async (reseau, cause) => {
    const serveur = new FauxServeur();
    const stockages = stockagesMemoire();
    stockages.session.setItem(CLE_JETON, 'jeton-awa');
    const { client } = demarrer(serveur, stockages, 'op', () => reseau);
    await client.reprendreSession();
    expect(client.etat().causeHorsLigne).toBe('');
    serveur.coupe = true;
    await client.echangePeriodique();
    expect(client.etat()).toMatchObject({ connecte: false, causeHorsLigne: cause });
  });

  it('remembers the sign-in used last and the invitation it spent, across a reload and a revocation', async () => {
    const serveur = new FauxServeur();
    const stockages = stockagesMemoire();
    const { client } = demarrer(serveur, stockages);
    await client.ouvrirSession({ ok: true, token: 'jeton-awa', compte: { identifiant: 'awa' } }, '123456');
    serveur.sessions.clear();
    const recharge = demarrer(serveur, stockages, 'apres');
    await recharge.client.reprendreSession();
    expect(recharge.client.etat()).toMatchObject({ token: '', dernierIdentifiant: 'awa', codeUtilise: '123456' });
  });
});
