import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { db, lireFiche, lireTable, type Fiche, type Tombstone } from '../store/base';
import { enregistrerFiche, lireTombstones, MAX_TOMBSTONES, supprimerFiches } from '../store/fiches';
import { baseVide } from '../test/store';
import { lireConflitsStockes } from './conflitsStockes';
import { construirePaquet, exporterPaquetSync, importerTextePaquet as importerOuRefuser, messageImport } from './paquetSync';
import { resoudreConflit } from './resolution';
import { travailleurFictif } from '../test/travailleur';
import { FICHES_PAR_TRANCHE } from './fusion';
import { moduleParTable } from '../engine/catalogue';
import { calculerChamps } from '../engine/modele';

async function importerTextePaquet(contenu: string | Blob, utilisateur: string) {
  const r = await importerOuRefuser(contenu, utilisateur);
  if ('erreur' in r) throw new Error(r.erreur);
  return r;
}

const T = 'carte_boissons';
const journal = async () => (await db.journal.orderBy('horodatage').toArray()).map((e) => `${e.action} ${e.cible} ${e.details}`);

const distante = (extra: Partial<Fiche> = {}): Fiche => ({
  designation: 'Bière Primus',
  id: 'f1',
  op_uuid: 'op-b1',
  version_enregistrement: 1,
  cree_le: '2026-11-01T10:00:00.000Z',
  modifie_le: '2026-11-01T10:00:00.000Z',
  est_exemple: false,
  est_formation: false,
  ...extra,
});

const paquet = (fiches: Fiche[], tombstones?: Tombstone[]) =>
  JSON.stringify({ version_format: 1, appareil_emetteur: 'KPR-B', genere_le: 'x', tables: { [T]: fiches }, ...(tombstones ? { tombstones } : {}) });

const tombe = (id: string): Tombstone => ({ table: T, id, deleted_at: '2026-11-02T00:00:00.000Z', deleted_by: 'paul' });

beforeEach(baseVide);
afterEach(() => vi.restoreAllMocks());

describe('package export', () => {
  it('carries every working record in catalogue order and the tombstones, never practice records', async () => {
    await enregistrerFiche(T, { id: 'vraie' }, 'awa');
    await enregistrerFiche(T, { id: 'pratique' }, 'awa', true);
    await supprimerFiches('caisse_maquis', ['x', 'y'], 'awa');
    const p = await construirePaquet();
    expect(Object.keys(p)).toEqual(['version_format', 'appareil_emetteur', 'genere_le', 'tables', 'tombstones']);
    expect(Object.keys(p.tables)).toEqual(['carte_boissons', 'tables_additions', 'clients_habitues', 'appro_casiers', 'caisse_maquis']);
    expect(p.tables[T].map((f) => f.id)).toEqual(['vraie']);
    expect(p.tombstones.map((t) => t.id)).toEqual(['x', 'y']);
    expect((await construirePaquet()).appareil_emetteur).toBe(p.appareil_emetteur);
  });

  it('saves sync-kpr-{ms}.json as two-space JSON and reports the deletions', async () => {
    await supprimerFiches(T, ['x'], 'awa');
    let contenu: Blob | undefined;
    vi.spyOn(URL, 'createObjectURL').mockImplementation((b) => ((contenu = b as Blob), 'blob:x'));
    URL.revokeObjectURL ??= () => undefined;
    const r = await exporterPaquetSync();
    expect(r.message).toMatch(/^Paquet de synchronisation exporté \(incluant 1 suppression\(s\)\)\. Fichier « sync-kpr-\d+\.json » téléchargé\.$/);
    const texte = await new Promise<string>((ok) => {
      const lecteur = new FileReader();
      lecteur.onload = () => ok(String(lecteur.result));
      lecteur.readAsText(contenu!);
    });
    expect(texte).toBe(JSON.stringify(JSON.parse(texte), null, 2));
    expect(contenu!.type).toBe('application/json');
  });
});

describe('package import', () => {
  it('adds a record as it comes, without journal entry, and reports the counts; the chosen file is read as it is', async () => {
    const f = distante({ version_enregistrement: 4 });
    const r = await importerTextePaquet(new Blob([paquet([f])]), 'awa');
    expect(messageImport(r)).toBe('Synchronisation : 1 ajouté(s), 0 mis à jour, 0 supprimé(s), 0 conflit(s) à arbitrer.');
    expect(await lireFiche(T, 'f1')).toEqual(f);
    expect(await journal()).toEqual([]);
  });

  it("carries a bill's lines from one device's package to another's store unchanged", async () => {
    const lignes = [
      { code_produit: 'CAS', quantite: 3, prix_unitaire: 1000, designation: 'Castel' },
      { code_produit: 'POI', quantite: 1, prix_unitaire: 4500, designation: 'Poisson braisé' },
    ];
    const bill = calculerChamps(moduleParTable('tables_additions')!, { id: 'b1', numero_table: 'Table 3 — Cabaret', lignes });
    await enregistrerFiche('tables_additions', bill, 'awa');
    const texte = JSON.stringify(await construirePaquet(), null, 2);
    await baseVide();
    await importerTextePaquet(texte, 'paul');
    expect(await lireFiche('tables_additions', 'b1')).toMatchObject({ lignes, montant_total: 7500, quantite: 4, code_produit: 'POI' });
  });

  it('the later of a write and a deletion wins, on either side, and a tombstone never outlives a record the package carries', async () => {
    await enregistrerFiche(T, { id: 'editee', designation: 'modifiée après la suppression' }, 'awa');
    await enregistrerFiche(T, { id: 'ancienne', designation: 'modifiée avant la suppression' }, 'awa');
    await supprimerFiches(T, ['revenue', 'perimee'], 'awa');
    // Written on the other device after the deletion here: it comes back; one written before stays deleted.
    const apres = new Date(Date.now() + 60_000).toISOString();
    const r = await importerTextePaquet(
      paquet([distante({ id: 'revenue', modifie_le: apres }), distante({ id: 'perimee' })], [tombe('editee'), tombe('revenue'), { ...tombe('ancienne'), deleted_at: apres }]),
      'awa',
    );
    expect(r).toMatchObject({ ajoutes: 1, supprimes: 1 });
    expect((await lireTable(T)).map((f) => f.id).sort()).toEqual(['editee', 'revenue']);
    // The written records lost their tombstones and the package's stale ones were not taken in.
    expect((await lireTombstones()).map((t) => t.id)).toEqual(['perimee', 'ancienne']);
    expect((await journal()).at(-1)).toBe('SYNC_TOMBSTONES sync_locale nb=1');
  });

  it('keeps the tombstone list within its bound', async () => {
    await supprimerFiches(T, ['local'], 'awa');
    const entrants = Array.from({ length: MAX_TOMBSTONES }, (_, i) => tombe(`t${i}`));
    await importerTextePaquet(paquet([], entrants), 'awa');
    const liste = await lireTombstones();
    expect(liste).toHaveLength(MAX_TOMBSTONES);
    expect(liste[0].id).toBe('t0');
  });

  it('replaces a record unchanged since the last exchange, and raises a conflict once both sides changed it', async () => {
    await importerTextePaquet(paquet([distante(), distante({ id: 'f2', op_uuid: 'op-b2' })]), 'awa');
    await enregistrerFiche(T, { id: 'f2', designation: 'Ngok local' }, 'awa');
    const suite = [distante({ version_enregistrement: 2, op_uuid: 'op-b3', designation: 'Primus 65cl' }), distante({ id: 'f2', version_enregistrement: 3, op_uuid: 'op-b4', designation: 'Ngok distant' })];
    const r = await importerTextePaquet(paquet(suite), 'awa');
    expect(r).toMatchObject({ ajoutes: 0, misAJour: 1 });
    expect((await lireFiche(T, 'f1'))?.designation).toBe('Primus 65cl');
    expect(r.conflits.map((c) => [c.id, c.local.designation, c.distant.designation])).toEqual([['f2', 'Ngok local', 'Ngok distant']]);
    expect((await lireFiche(T, 'f2'))?.designation).toBe('Ngok local');
  });

  it('after settling, the same package brings nothing back; the settled record goes out with a higher version', async () => {
    await enregistrerFiche(T, { id: 'f1', designation: 'Locale' }, 'awa');
    const texte = paquet([distante({ designation: 'Distante' }), distante({ id: 'f3', op_uuid: 'o3' })], [tombe('gone')]);
    const r = await importerTextePaquet(texte, 'awa');
    expect(r.conflits).toHaveLength(1);
    const resultat = await resoudreConflit(r.conflits[0], 'distant', 'awa');
    expect(resultat).toEqual({ etat: 'resolu', message: 'Conflit résolu sur f1 (version distante appliquée).' });
    const reglee = (await lireFiche(T, 'f1'))!;
    expect(reglee).toMatchObject({ designation: 'Distante', version_enregistrement: 2, cree_le: distante().cree_le });
    expect(reglee.op_uuid).not.toBe('op-b1');
    expect((await journal()).at(-1)).toBe(`CONFLIT_RESOLU_DISTANT ${T}:f1 version=2`);

    expect(await importerTextePaquet(texte, 'awa')).toEqual({ ajoutes: 0, misAJour: 0, supprimes: 0, conflits: [] });
    expect((await construirePaquet()).tables[T].find((f) => f.id === 'f1')?.version_enregistrement).toBe(2);
  });

  // Each bad record comes after a good one of its table, so a partial write would show.
  const bonne = distante({ id: 'bonne' });
  it.each<[string, string | Record<string, unknown[]>, string]>([
    ['not JSON', '{"tables":', 'Fichier de synchronisation invalide.'],
    ['not an object', '[]', 'Fichier de synchronisation invalide.'],
    ['a null record', { [T]: [bonne, null] }, `table « ${T} », fiche n° 2 : ce n'est pas un objet`],
    ['a numeric id', { [T]: [bonne, { ...distante(), id: 7 }] }, `table « ${T} », fiche n° 2 : identifiant texte manquant`],
    ['an id of 129 characters', { [T]: [bonne, distante({ id: 'x'.repeat(129) })] }, `table « ${T} », fiche n° 2 : identifiant de plus de 128 caractères`],
    ['a negative version', { [T]: [bonne, distante({ version_enregistrement: -1 })] }, 'fiche n° 2 : version_enregistrement doit être un entier positif ou nul'],
    ['a text version', { [T]: [bonne, { ...distante(), version_enregistrement: '2' }] }, 'fiche n° 2 : version_enregistrement doit être un entier positif ou nul'],
    ['an unknown table', { [T]: [bonne], inconnue: [] }, 'table inconnue « inconnue »'],
  ])('refuses a package with %s whole, naming table and position, and writes nothing', async (_cas, contenu, attendu) => {
    const texte = typeof contenu === 'string' ? contenu : JSON.stringify({ tables: contenu, tombstones: [tombe('x')] });
    expect(await importerOuRefuser(texte, 'awa')).toEqual({ erreur: expect.stringContaining(attendu) });
    expect(await lireTable(T)).toEqual([]);
    expect(await lireTombstones()).toEqual([]);
  });

  it('reads, merges and writes in one step: a change made while the package is read is never overwritten unseen', async () => {
    await importerTextePaquet(paquet([distante()]), 'awa');
    const texte = paquet([distante({ version_enregistrement: 2, op_uuid: 'op-b2', designation: 'Du paquet' })]);
    // A phone's change applied by the sharing cycle while the import runs.
    const [r] = await Promise.all([importerTextePaquet(texte, 'awa'), enregistrerFiche(T, { id: 'f1', designation: 'Du téléphone' }, 'fatou')]);
    const finale = (await lireFiche(T, 'f1'))!;
    const stockes = await lireConflitsStockes();
    // Either the phone's change came after the import and stands, or the import saw it and asks.
    if (finale.designation === 'Du paquet') throw new Error('the phone change was overwritten');
    expect(finale.designation === 'Du téléphone' && (r.conflits.length === stockes.length)).toBe(true);
  });

  it('keeps its conflicts in the store, names the sending device, and never raises the same pair twice', async () => {
    await enregistrerFiche(T, { id: 'f1', designation: 'Locale' }, 'awa');
    const texte = JSON.stringify({ appareil_emetteur: 'KPR-B', tables: { [T]: [distante({ designation: 'Distante' })] } });
    const r = await importerTextePaquet(texte, 'awa');
    expect(r.conflits).toHaveLength(1);
    expect(await lireConflitsStockes()).toEqual([expect.objectContaining({ id: 'f1', origine: 'KPR-B', survenu_le: expect.any(String) })]);
    expect((await importerTextePaquet(texte, 'awa')).conflits).toEqual([]);
    expect(await lireConflitsStockes()).toHaveLength(1);
    await resoudreConflit((await lireConflitsStockes())[0], 'local', 'awa');
    expect(await lireConflitsStockes()).toEqual([]);
  });
});

describe('settling a conflict', () => {
  async function unConflit() {
    await enregistrerFiche(T, { id: 'f1', designation: 'Locale' }, 'awa');
    await enregistrerFiche(T, { id: 'f1', designation: 'Locale' }, 'awa');
    const r = await importerTextePaquet(paquet([distante({ designation: 'Distante', version_enregistrement: 2 })]), 'awa');
    return r.conflits[0];
  }

  it('keeps the local version with a version above both sides and journals it', async () => {
    const c = await unConflit();
    expect(await resoudreConflit(c, 'local', 'awa')).toEqual({ etat: 'resolu', message: 'Conflit résolu sur f1 (version locale conservée).' });
    expect(await lireFiche(T, 'f1')).toMatchObject({ designation: 'Locale', version_enregistrement: 3 });
    expect((await journal()).at(-1)).toBe(`CONFLIT_RESOLU_LOCAL ${T}:f1 version=3`);
  });

  it('compares again instead of writing when the local record changed meanwhile, and drops it when deleted', async () => {
    const c = await unConflit();
    await enregistrerFiche(T, { id: 'f1', designation: 'Encore modifiée' }, 'awa');
    const avant = await journal();
    const r = await resoudreConflit(c, 'distant', 'awa');
    expect(r.etat).toBe('rafraichi');
    if (r.etat !== 'rafraichi') return;
    expect(r.conflit.local).toMatchObject({ designation: 'Encore modifiée', version_enregistrement: 3 });
    expect(await lireFiche(T, 'f1')).toMatchObject({ designation: 'Encore modifiée' });
    expect(await journal()).toEqual(avant);

    await supprimerFiches(T, ['f1'], 'awa');
    expect((await resoudreConflit(r.conflit, 'distant', 'awa')).etat).toBe('retire');
    expect(await lireFiche(T, 'f1')).toBeUndefined();
  });

  it('hands other sources to their own resolver', async () => {
    const wifi = vi.fn().mockResolvedValue({ etat: 'resolu', message: 'ok' });
    const c = { table: T, id: 'f1', local: {}, distant: {}, source: 'wifi' as const };
    await expect(resoudreConflit(c, 'local', 'awa')).rejects.toThrow();
    expect(await resoudreConflit(c, 'local', 'awa', { wifi })).toEqual({ etat: 'resolu', message: 'ok' });
    expect(wifi).toHaveBeenCalledWith(c, 'local', 'awa');
  });
});

describe('reading a package through the worker', () => {
  const recus = travailleurFictif(() => import('./lecturePaquet.worker'));

  it('brings a long table back in slices, merges it in slices with progress, and refuses a bad record the same way', async () => {
    const fiches = Array.from({ length: 1203 }, (_, i) => distante({ id: `f${String(i).padStart(4, '0')}`, op_uuid: `op-${i}` }));
    const etapes: [string, number | undefined][] = [];
    const r = await importerOuRefuser(paquet(fiches, [tombe('x')]), 'awa', (texte, fraction) => etapes.push([texte, fraction]));
    expect(r).toEqual({ ajoutes: 1203, misAJour: 0, supprimes: 0, conflits: [] });
    expect(await lireTable(T)).toEqual(fiches);
    // Three heading members, the tables opened, the long list in three slices, the tombstones.
    expect(recus.filter((t) => t === 'membre')).toHaveLength(3 + 1 + 3 + 1);
    const fractions = etapes.filter(([t]) => t.startsWith('Comparaison des fiches')).map(([, f]) => f);
    const tranches = Array.from({ length: Math.ceil(1203 / FICHES_PAR_TRANCHE) }, (_, k) => Math.min(1203, (k + 1) * FICHES_PAR_TRANCHE) / 1203);
    expect(fractions).toEqual([0, ...tranches]);
    expect(etapes[0]).toEqual(['Lecture du paquet…', undefined]);

    const mauvais = paquet([distante({ id: 'neuve' }), { ...distante(), id: 7 } as unknown as Fiche]);
    expect(await importerOuRefuser(mauvais, 'awa')).toEqual({ erreur: expect.stringContaining(`table « ${T} », fiche n° 2 : identifiant texte manquant`) });
    expect(recus.at(-1)).toBe('echec');
    expect(await lireFiche(T, 'neuve')).toBeUndefined();
  });
});
