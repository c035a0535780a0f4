import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Compte } from '../access/comptes';
import type { Invitation } from '../access/invitations';
import { compteurChangements, db, ecrireMeta, lireFiche, lireMeta, prendreChangements } from '../store/base';
import { enregistrerFiche, supprimerFiches } from '../store/fiches';
import { baseVide } from '../test/store';
import type { MutationTiree } from './hoteWifi';
import { lireConflitsStockes } from '../exchange/conflitsStockes';
import { lignesComparaison } from '../exchange/conflits';
import { resoudreConflit, resoudreConflitPaquet } from '../exchange/resolution';
import { lireInvitations, modifierInvitations } from '../access/invitations';
import {
  CLE_ESSAIS_MUTATIONS,
  CLE_MUTATIONS_A_CONFIRMER,
  CLE_MUTATIONS_REFUSEES,
  CLE_MUTATIONS_TIREES,
  comptesApresTirage,
  creerCyclePrincipal,
  ESSAIS_MAX_MUTATION,
  invitationsApresTirage,
  type ConflitTire,
} from './principal';

// Failing writes: "BOUM" always (a change that cannot be kept), "PANNE" once (a passing failure).
const pannesVues = new Set<string>();
vi.mock('../store/fiches', async (original) => {
  const vrai = await original<typeof import('../store/fiches')>();
  return {
    ...vrai,
    enregistrerFiche: (table: string, valeurs: Record<string, unknown>, ...reste: [string, boolean?]) => {
      if (valeurs.designation === 'BOUM') return Promise.reject(new Error('disque plein'));
      if (valeurs.designation === 'PANNE' && !pannesVues.has(String(valeurs.id))) {
        pannesVues.add(String(valeurs.id));
        return Promise.reject(new Error('écriture interrompue'));
      }
      return vrai.enregistrerFiche(table, valeurs, ...reste);
    },
  };
});

/** The desktop host's sharing commands, in memory. */
function hote(mutations: MutationTiree[][] = [], invitations: unknown[][] = []) {
  const appels: string[] = [];
  const invoke = vi.fn(async (commande: string): Promise<unknown> => {
    appels.push(commande);
    if (commande === 'tirer_mutations_wifi') {
      // A pull takes a moment: overlapping cycles would show here.
      await new Promise((r) => setTimeout(r, 5));
      return { mutations: mutations.shift() ?? [], comptes_maj: null, invitations_maj: invitations.shift() ?? null, sessions: [], revision: 3 };
    }
    if (commande === 'maj_snapshot_wifi') return { ok: true, revision: 4 };
    return null;
  });
  (window as unknown as { __VELMOR_HOTE__?: unknown }).__VELMOR_HOTE__ = { invoke };
  return { appels, invoke };
}

function cycle(conflits: ConflitTire[] = []) {
  const rappels = {
    invitations: () => [],
    signalerConflit: (c: ConflitTire) => conflits.push(c),
    surComptes: vi.fn(),
    surInvitations: vi.fn(),
    surTirage: vi.fn(),
    surFichesAppliquees: vi.fn(),
  };
  return { c: creerCyclePrincipal(rappels), rappels };
}

const article = (id: string, o: Record<string, unknown> = {}) => ({ id, designation: `Article ${id}`, op_uuid: `op-${id}`, ...o });
const journal = async () => (await db.journal.orderBy('horodatage').toArray()).map((e) => [e.utilisateur, e.action, e.cible]);

beforeEach(baseVide);
afterEach(() => {
  delete (window as unknown as { __VELMOR_HOTE__?: unknown }).__VELMOR_HOTE__;
});

describe('pull cycle', () => {
  it('applies the pulled changes in order under their author; one that fails waits for the next cycle without holding back the others', async () => {
    hote([
      [
        { op_uuid: 'op-a', type: 'upsert', table: 'carte_boissons', record: article('a', { version_enregistrement: 1 }), utilisateur: 'paul' },
        { op_uuid: 'op-b', type: 'upsert', table: 'carte_boissons', record: article('b', { designation: 'BOUM', version_enregistrement: 1 }), utilisateur: 'paul' },
        { op_uuid: 'op-p', type: 'upsert', table: 'carte_boissons', record: article('p', { designation: 'PANNE', version_enregistrement: 1 }), utilisateur: 'awa' },
        { op_uuid: 'op-z', type: 'delete', table: 'carte_boissons', id: 'z' },
        { type: 'upsert', table: 'pas_une_table', record: article('c') },
      ],
    ]);
    const { c, rappels } = cycle();
    await c.executer();
    expect(await journal()).toEqual([
      ['paul', 'CREATION', 'carte_boissons:a'],
      ['paul', 'MUTATION_WIFI_NON_APPLIQUEE', 'carte_boissons:b'],
      ['awa', 'MUTATION_WIFI_NON_APPLIQUEE', 'carte_boissons:p'],
      ['collab_wifi', 'SUPPRESSION_GROUPEE', 'carte_boissons'],
    ]);
    expect(((await lireMeta(CLE_MUTATIONS_TIREES)) as MutationTiree[]).map((m) => m.op_uuid)).toEqual(['op-b', 'op-p']);
    expect(rappels.surFichesAppliquees).toHaveBeenCalledTimes(1);

    // The passing failure goes through at the next cycle; the lasting one is set aside, with its reason, once tried enough.
    await c.executer();
    expect(await lireFiche('carte_boissons', 'p')).toMatchObject({ designation: 'PANNE' });
    // Its tries are forgotten once it went through; only the lasting one is still counted.
    expect(await lireMeta(CLE_ESSAIS_MUTATIONS)).toEqual({ 'op-b': 2 });
    for (let essai = 3; essai < ESSAIS_MAX_MUTATION; essai++) await c.executer();
    expect(((await lireMeta(CLE_MUTATIONS_TIREES)) as MutationTiree[]).map((m) => m.op_uuid)).toEqual(['op-b']);
    await c.executer();
    expect(await lireMeta(CLE_MUTATIONS_TIREES)).toEqual([]);
    expect(await lireMeta(CLE_MUTATIONS_REFUSEES)).toEqual([expect.objectContaining({ op_uuid: 'op-b', raison: 'disque plein' })]);
    expect((await journal()).at(-1)).toEqual(['paul', 'MUTATION_WIFI_REFUSEE', 'carte_boissons:b']);
  });

  it("stores a phone's bill with its lines and publishes them to the phones as they came", async () => {
    const lignes = [{ code_produit: 'CAS', quantite: 3, prix_unitaire: 1000, designation: 'Castel' }];
    const { invoke } = hote([[{ op_uuid: 'op-l', type: 'upsert', table: 'tables_additions', record: { id: 'l', op_uuid: 'op-l', version_enregistrement: 1, lignes }, utilisateur: 'paul' }]]);
    await cycle().c.executer();
    expect((await lireFiche('tables_additions', 'l'))?.lignes).toEqual(lignes);
    const publie = invoke.mock.calls.filter(([commande]) => commande === 'maj_snapshot_wifi').at(-1) as unknown as [string, { snapshotJson: string }];
    expect(JSON.parse(publie[1].snapshotJson).tables.tables_additions[0].lignes).toEqual(lignes);
  });

  it('confirms the changes it stored at the next pull, and takes a change handed over again only once', async () => {
    const m = { op_uuid: 'op-a', type: 'upsert', table: 'carte_boissons', record: article('a', { version_enregistrement: 1 }), utilisateur: 'paul' };
    const confirmes: unknown[] = [];
    const tirages = [[m], [m], []];
    const invoke = vi.fn(async (commande: string, args?: { confirmes?: string[] }): Promise<unknown> => {
      if (commande !== 'tirer_mutations_wifi') return { ok: true, revision: 4 };
      confirmes.push(args?.confirmes);
      // The server keeps what is not confirmed: the first batch comes again before its confirmation is seen.
      return { mutations: tirages.shift() ?? [], accuse: true, comptes_maj: null, invitations_maj: null, sessions: [], revision: 3 };
    });
    (window as unknown as { __VELMOR_HOTE__?: unknown }).__VELMOR_HOTE__ = { invoke };
    const { c } = cycle();
    await c.executer();
    expect(await lireMeta(CLE_MUTATIONS_A_CONFIRMER)).toEqual(['op-a']);
    await c.executer();
    await c.executer();
    expect(confirmes).toEqual([[], ['op-a'], ['op-a']]);
    expect(await lireMeta(CLE_MUTATIONS_A_CONFIRMER)).toEqual([]);
    expect((await journal()).map((e) => e[1])).toEqual(['CREATION']);
  });

  it('a pulled deletion removes what was written before it, and leaves what the window wrote after it for the phones to see again', async () => {
    await enregistrerFiche('carte_boissons', article('avant'), 'proprietaire');
    await enregistrerFiche('carte_boissons', article('apres'), 'proprietaire');
    const suppression = (id: string, le: string): MutationTiree => ({ type: 'delete', table: 'carte_boissons', id, utilisateur: 'paul', deleted_at: le });
    const modifiee = String((await lireFiche('carte_boissons', 'apres'))!.modifie_le);
    const { invoke } = hote([[suppression('avant', '2999-01-01T00:00:00.000Z'), suppression('apres', '2000-01-01T00:00:00.000Z')]]);
    const { c } = cycle();
    c.publie(compteurChangements());
    await c.executer();
    expect(await lireFiche('carte_boissons', 'avant')).toBeUndefined();
    expect(await lireFiche('carte_boissons', 'apres')).toBeDefined();
    expect((await journal()).slice(-2)).toEqual([
      ['paul', 'SUPPRESSION_GROUPEE', 'carte_boissons'],
      ['paul', 'SUPPRESSION_DEPASSEE', 'carte_boissons:apres'],
    ]);
    expect(modifiee > '2000-01-01T00:00:00.000Z').toBe(true);
    expect(invoke.mock.calls.some(([x]) => x === 'maj_snapshot_wifi')).toBe(true);
  });

  it('decides a deletion by the version it deleted, whatever the phone\'s clock said', async () => {
    await enregistrerFiche('carte_boissons', article('vu'), 'proprietaire');
    await enregistrerFiche('carte_boissons', article('change'), 'proprietaire');
    await enregistrerFiche('carte_boissons', article('change', { op_uuid: 'op-change-2', designation: 'Castel 65 cl' }), 'proprietaire');
    // A phone two hours behind: its deletion reads as older than the window's writes.
    const il_y_a_deux_heures = new Date(Date.now() - 2 * 3600_000).toISOString();
    const suppression = (id: string, base: number): MutationTiree => ({ op_uuid: `sup-${id}`, type: 'delete', table: 'carte_boissons', id, utilisateur: 'paul', deleted_at: il_y_a_deux_heures, base_version: base });
    hote([[suppression('vu', 1), suppression('change', 1)]]);
    await cycle().c.executer();
    expect(await lireFiche('carte_boissons', 'vu')).toBeUndefined();
    // Changed here after the version the phone deleted: it stays, for the phones to see again.
    expect(await lireFiche('carte_boissons', 'change')).toMatchObject({ designation: 'Castel 65 cl', version_enregistrement: 2 });
    expect((await journal()).at(-1)).toEqual(['paul', 'SUPPRESSION_DEPASSEE', 'carte_boissons:change']);
  });

  it('takes a change whose op id is in the stored version\'s lineage as applied, without a conflict', async () => {
    await enregistrerFiche('carte_boissons', article('b', { op_uuid: 'op-creation' }), 'awa');
    await enregistrerFiche('carte_boissons', article('b', { op_uuid: 'op-paiement', designation: 'Payée' }), 'proprietaire');
    // The creation comes again long after, its op id forgotten by the server.
    hote([[{ op_uuid: 'op-creation', type: 'upsert', table: 'carte_boissons', record: article('b', { op_uuid: 'op-creation', version_enregistrement: 1 }), utilisateur: 'awa' }]]);
    const conflits: ConflitTire[] = [];
    await cycle(conflits).c.executer();
    expect(conflits).toEqual([]);
    expect(await lireConflitsStockes()).toEqual([]);
    expect(await lireFiche('carte_boissons', 'b')).toMatchObject({ designation: 'Payée', op_uuid: 'op-paiement' });
  });

  describe("a phone's change made over a version the window has changed since", () => {
    const A = 'tables_additions';
    const addition = { id: 'b', numero_table: 'Table 3 — Cabaret', quantite: 2, prix_unitaire: 1000, montant_verse: 0, statut: 'En service', op_uuid: 'w1' };

    /** The window adds beers (not published yet) while the phone's payment, made over w1, reaches the server. */
    async function paiementPendantAjout(fenetre: Record<string, unknown>) {
      const base = await enregistrerFiche(A, addition, 'proprietaire');
      await enregistrerFiche(A, { ...base, ...fenetre, op_uuid: 'w2' }, 'proprietaire');
      const telephone = { ...base, montant_verse: 5000, statut: 'Payé', op_uuid: 'p1', version_enregistrement: 2, ascendance: ['w1'] };
      hote([[{ op_uuid: 'p1', type: 'upsert', table: A, record: telephone, base, utilisateur: 'awa' }]]);
      const conflits: ConflitTire[] = [];
      await cycle(conflits).c.executer();
      return { conflits, fiche: await lireFiche(A, 'b') };
    }

    it('merges fields changed on one side only into a version that descends from both', async () => {
      const { conflits, fiche } = await paiementPendantAjout({ quantite: 4 });
      expect(conflits).toEqual([]);
      expect(await lireConflitsStockes()).toEqual([]);
      expect(fiche).toMatchObject({ quantite: 4, montant_total: 4000, montant_verse: 5000, reste_a_payer: 0, statut: 'Payé', version_enregistrement: 3 });
      expect(fiche?.ascendance).toEqual(expect.arrayContaining(['w2', 'p1', 'w1']));
      expect((await journal()).at(-1)).toEqual(['awa', 'FUSION_AUTOMATIQUE', 'tables_additions:b']);
    });

    it('stores a conflict with the common version when both changed one field, and asks only about it', async () => {
      const { conflits, fiche } = await paiementPendantAjout({ quantite: 4, statut: 'Ardoise' });
      expect(conflits).toHaveLength(1);
      expect(fiche).toMatchObject({ quantite: 4, statut: 'Ardoise', montant_verse: 0 });
      const [stocke] = await lireConflitsStockes();
      expect(stocke.base).toMatchObject({ op_uuid: 'w1' });
      expect(lignesComparaison(stocke).map((l) => l.cle)).toEqual(['statut']);
      expect(await resoudreConflit(stocke, 'distant', 'proprietaire', { wifi: resoudreConflitPaquet })).toMatchObject({ etat: 'resolu' });
      expect(await lireFiche(A, 'b')).toMatchObject({ quantite: 4, montant_verse: 5000, statut: 'Payé', reste_a_payer: 0 });
    });
  });

  it("stores a settlement's bill and till entry together, or neither when one cannot be written", async () => {
    const bill = (designation: string) => ({
      op_uuid: `lot-${designation}`,
      type: 'lot',
      table: 'tables_additions',
      utilisateur: 'awa',
      mutations: [
        { op_uuid: `lot-${designation}.0`, type: 'upsert', table: 'tables_additions', record: { id: `b-${designation}`, op_uuid: `lot-${designation}.0`, montant_verse: 2800, version_enregistrement: 1 } },
        { op_uuid: `lot-${designation}.1`, type: 'upsert', table: 'caisse_maquis', record: { id: `e-${designation}`, op_uuid: `lot-${designation}.1`, designation, montant_mvt: 2800, version_enregistrement: 1 } },
      ],
    });
    hote([[bill('Reste'), bill('BOUM')]]);
    await cycle().c.executer();
    expect(await lireFiche('tables_additions', 'b-Reste')).toMatchObject({ montant_verse: 2800 });
    expect(await lireFiche('caisse_maquis', 'e-Reste')).toMatchObject({ montant_mvt: 2800 });
    expect(await lireFiche('tables_additions', 'b-BOUM')).toBeUndefined();
    expect(await lireFiche('caisse_maquis', 'e-BOUM')).toBeUndefined();
    expect(await lireMeta(CLE_MUTATIONS_TIREES)).toEqual([expect.objectContaining({ op_uuid: 'lot-BOUM' })]);
  });

  it('applies a batch left pending by an interrupted cycle before anything else', async () => {
    await ecrireMeta(CLE_MUTATIONS_TIREES, [{ type: 'upsert', table: 'carte_boissons', record: article('a', { version_enregistrement: 1 }), utilisateur: 'awa' }]);
    hote([[{ type: 'upsert', table: 'carte_boissons', record: article('a', { op_uuid: 'op-2', designation: 'Deuxième', version_enregistrement: 2 }), utilisateur: 'paul' }]]);
    await cycle().c.executer();
    expect(await lireFiche('carte_boissons', 'a')).toMatchObject({ designation: 'Deuxième', version_enregistrement: 2 });
    expect((await journal()).map((e) => e[0])).toEqual(['awa', 'paul']);
  });

  it.each([
    ['a higher version', 5, 'op-new', 'applied'],
    ['the same version', 4, 'op-new', 'conflict'],
    ['a lower version', 2, 'op-new', 'conflict'],
    ['the stored operation again', 9, 'op-stored', 'nothing'],
  ])('takes a device change with %s only when it is newer', async (_cas, version, op, attendu) => {
    for (let i = 0; i < 4; i++) await enregistrerFiche('carte_boissons', { id: 'a', designation: `v${i + 1}`, op_uuid: i === 3 ? 'op-stored' : `op-${i}` }, 'awa');
    const avant = await lireFiche('carte_boissons', 'a');
    hote([[{ type: 'upsert', table: 'carte_boissons', record: { ...avant, designation: 'Téléphone', op_uuid: op, version_enregistrement: version }, utilisateur: 'paul' }]]);
    const conflits: ConflitTire[] = [];
    await cycle(conflits).c.executer();
    const apres = await lireFiche('carte_boissons', 'a');
    expect(apres?.designation).toBe(attendu === 'applied' ? 'Téléphone' : 'v4');
    expect(conflits.map((x) => [x.table, x.id, x.local.designation, x.distant.designation, x.utilisateur])).toEqual(
      attendu === 'conflict' ? [['carte_boissons', 'a', 'v4', 'Téléphone', 'paul']] : [],
    );
  });

  it('stores a refused change with both versions until settled: a postponement or a reload loses nothing, and the phones see the principal again', async () => {
    await enregistrerFiche('carte_boissons', { id: 'a', designation: 'Principal', op_uuid: 'op-p' }, 'proprietaire');
    const avant = await lireFiche('carte_boissons', 'a');
    const modif = { type: 'upsert', table: 'carte_boissons', record: { ...avant, designation: 'Téléphone', op_uuid: 'op-t' }, utilisateur: 'fatou' };
    const { appels, invoke } = hote([[modif], [modif]]);
    const { c } = cycle();
    c.publie(compteurChangements());
    await c.executer();
    const attendu = [expect.objectContaining({ id: 'a', source: 'wifi', origine: 'fatou', survenu_le: expect.any(String) })];
    expect(await lireConflitsStockes()).toEqual(attendu);
    expect((await lireConflitsStockes())[0].distant.designation).toBe('Téléphone');
    // A reload: a new cycle object; the same change pulled again is not a second conflict.
    await cycle().c.executer();
    expect(await lireConflitsStockes()).toEqual(attendu);
    const publie = invoke.mock.calls.filter(([x]) => x === 'maj_snapshot_wifi').at(-1) as unknown as [string, { snapshotJson: string }];
    expect(appels).toContain('maj_snapshot_wifi');
    const snapshot = JSON.parse(publie[1].snapshotJson);
    expect(snapshot.tables.carte_boissons[0].designation).toBe('Principal');
    // Phones learn the record waits for a choice.
    expect(snapshot.conflits).toEqual([{ table: 'carte_boissons', id: 'a' }]);
  });

  it('merges pulled invitations and a screen write made meanwhile without either undoing the other', async () => {
    const inv = (code: string, statut: string) => ({ code, collaborateur_id: code, identifiant: code, nom_complet: '', telephone_whatsapp: '', lien_local: '', cree_le: '', expire_le: 'x', expire_le_ms: 0, statut });
    await modifierInvitations(() => [inv('1', 'active') as Invitation]);
    hote([], [[inv('1', 'consommee')]]);
    const { c } = cycle();
    await Promise.all([c.executer(), modifierInvitations((l) => [...l, inv('2', 'active') as Invitation])]);
    expect((await lireInvitations()).map((i) => [i.code, i.statut])).toEqual([['1', 'consommee'], ['2', 'active']]);
  });

  it('sends a refused snapshot again at the next cycle instead of counting it as published', async () => {
    const { appels, invoke } = hote();
    const { c } = cycle();
    c.publie(compteurChangements());
    await enregistrerFiche('carte_boissons', article('a'), 'awa');
    invoke.mockImplementation(async (commande: string) => (commande === 'maj_snapshot_wifi' ? (appels.push(commande), { ok: false }) : { mutations: [] }));
    await c.executer();
    await c.executer();
    expect(appels.filter((x) => x === 'maj_snapshot_wifi')).toHaveLength(2);
  });

  it('never runs two cycles at once, and runs again once when asked during a cycle', async () => {
    const { invoke } = hote();
    const { c } = cycle();
    let enVol = 0;
    let max = 0;
    invoke.mockImplementation(async (commande: string) => {
      if (commande !== 'tirer_mutations_wifi') return { ok: true, revision: 1 };
      max = Math.max(max, ++enVol);
      await new Promise((r) => setTimeout(r, 5));
      enVol--;
      return { mutations: [] };
    });
    await Promise.all([c.executer(), c.executer(), c.executer()]);
    expect(max).toBe(1);
    expect(invoke.mock.calls.filter(([x]) => x === 'tirer_mutations_wifi')).toHaveLength(2);
  });

  it('publishes only after something changed, and then only what changed, the whole snapshot when the host cannot take changes', async () => {
    const { appels, invoke } = hote();
    const { c } = cycle();
    let prendChangements = true;
    invoke.mockImplementation(async (commande: string) => {
      appels.push(commande);
      if (commande === 'tirer_mutations_wifi') return { mutations: [] };
      if (commande === 'maj_changements_wifi') return prendChangements ? { ok: true, revision: 5 } : null;
      return { ok: true, revision: 4 };
    });
    const envoi = (commande: string) => {
      const args = (invoke.mock.calls as unknown as [string, Record<string, string>][]).filter(([x]) => x === commande).at(-1)?.[1] ?? {};
      return JSON.parse(args[commande === 'maj_snapshot_wifi' ? 'snapshotJson' : 'changementsJson']);
    };
    const publications = () => appels.filter((x) => x.startsWith('maj_'));
    c.publie(compteurChangements());
    prendreChangements();
    await c.executer();
    await c.executer();
    expect(publications()).toEqual([]);

    await enregistrerFiche('carte_boissons', article('a'), 'awa');
    await enregistrerFiche('carte_boissons', article('b'), 'awa');
    await c.executer();
    await c.executer();
    expect(publications()).toEqual(['maj_changements_wifi']);
    expect(envoi('maj_changements_wifi')).toMatchObject({ supprimees: [], tombstones: [], conflits: [] });
    expect(envoi('maj_changements_wifi').fiches.carte_boissons.map((f: { id: string }) => f.id)).toEqual(['a', 'b']);

    await supprimerFiches('carte_boissons', ['a'], 'awa');
    await c.executer();
    expect(envoi('maj_changements_wifi')).toMatchObject({ fiches: {}, supprimees: [{ table: 'carte_boissons', id: 'a' }], tombstones: [{ table: 'carte_boissons', id: 'a' }] });

    // A host without the command gets the whole snapshot; so does a change of invitations.
    prendChangements = false;
    await enregistrerFiche('carte_boissons', article('c'), 'awa');
    await c.executer();
    expect(publications().slice(-2)).toEqual(['maj_changements_wifi', 'maj_snapshot_wifi']);
    expect(Object.keys(envoi('maj_snapshot_wifi'))).toEqual(['app_nom', 'app_version', 'identifiant_paquet', 'structure', 'comptes', 'invitations', 'tables', 'tombstones', 'conflits']);
    expect(envoi('maj_snapshot_wifi').tables.carte_boissons.map((f: { id: string }) => f.id).sort()).toEqual(['b', 'c']);
    prendChangements = true;
    const avant = publications().length;
    await modifierInvitations(() => [{ code: '1', statut: 'active' } as unknown as Invitation]);
    await c.executer();
    expect(publications().slice(avant)).toEqual(['maj_snapshot_wifi']);
  });
});

describe('merging what the server changed', () => {
  const compte = (o: Partial<Compte>): Compte => ({
    id: 'c1',
    identifiant: 'paul',
    nom_affiche: 'paul',
    nom_complet: 'Paul',
    role: 'operateur',
    sel_hex: 'sel0',
    pin_hash_hex: 'pin0',
    mot_de_passe_hash_hex: 'mdp0',
    actif: true,
    premier_acces: true,
    cree_le: '',
    ...o,
  });
  const premierAcces = { id: 'c1', sel_hex: 'sel1', pin_hash_hex: 'pin1', mot_de_passe_hash_hex: 'mdp1', premier_acces: false, actif: true, role: 'gestionnaire' };

  it.each([
    ['a completed first access: salt and digests only', compte({ actif: false }), premierAcces, { sel_hex: 'sel1', pin_hash_hex: 'pin1', mot_de_passe_hash_hex: 'mdp1', premier_acces: false, actif: false, role: 'operateur' }],
    ['nothing from an account already personalised', compte({ premier_acces: false }), premierAcces, null],
    ['nothing while the device still has its first access', compte({}), { ...premierAcces, premier_acces: true }, null],
    ['nothing for an unknown account', compte({}), { ...premierAcces, id: 'autre' }, null],
  ])('takes %s', (_cas, local, tire, attendu) => {
    const r = comptesApresTirage([local], [tire]);
    expect(r).toEqual(attendu ? [{ ...local, ...attendu }] : []);
  });

  it('takes only forward invitation changes and keeps invitations made here', () => {
    const inv = (code: string, statut: string): Invitation => ({
      code,
      collaborateur_id: 'c1',
      identifiant: 'paul',
      nom_complet: 'Paul',
      telephone_whatsapp: '',
      lien_local: '',
      cree_le: '',
      expire_le: '2026-12-13T18:15:00.000Z',
      expire_le_ms: 0,
      statut,
    });
    const locales = [inv('000004', 'active'), inv('000001', 'reservee'), inv('000002', 'consommee'), inv('000003', 'active')];
    const tirees = [inv('000001', 'consommee'), inv('000002', 'reservee'), inv('000003', 'active'), { ...inv('000003', 'consommee'), collaborateur_id: 'autre' }];
    expect(invitationsApresTirage(locales, tirees)?.map((i) => i.statut)).toEqual(['active', 'consommee', 'consommee', 'active']);
    expect(invitationsApresTirage(locales, [inv('000002', 'active')])).toBeNull();
  });
});
