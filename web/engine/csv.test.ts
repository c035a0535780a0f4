import { afterEach, describe, expect, it, vi } from 'vitest';
import { moduleParId } from './catalogue';
import { calculerChamps, type Valeurs } from './modele';
import { ecrireCsv, importerCsv, lireCsv, MESSAGE_CSV_ILLISIBLE, MESSAGE_CSV_VIDE, nomFichierCsv } from './csv';

const m1 = moduleParId('module1')!;
const articles = (): Valeurs[] => m1.exemples.map((e, i) => ({ ...calculerChamps(m1, e), id: `ex-module1-${i + 1}` }));

describe('CSV export', () => {
  afterEach(() => vi.useRealTimers());

  it('writes the BOM, the labels header, CR LF and plain numbers', () => {
    const t = ecrireCsv(m1, articles());
    const lignes = t.split('\r\n');
    expect(lignes).toHaveLength(5);
    expect(lignes[0].startsWith('\uFEFFCode article;Plat ou boisson;Famille carte;')).toBe(true);
    expect(lignes.slice(1).map((l) => l.split(';')[6])).toEqual(['4500', '6000', '3500', '1000']);
    expect(t.endsWith('\n')).toBe(false);
    expect(t).not.toContain('ex-module1');
  });

  it('names the file after the module and today', () => {
    vi.useFakeTimers({ now: new Date(2026, 11, 1) });
    expect(nomFichierCsv(m1)).toBe('module1-01-12-2026.csv');
  });

  it('quotes ";", quotes and line breaks and reads them back as one cell', () => {
    const fiche: Valeurs = { ...articles()[0], designation: 'Poisson "capitaine"', observations: 'Assiette; piment\r\nbien chaud\nservi' };
    const t = ecrireCsv(m1, [fiche]);
    expect(t).toContain('"Poisson ""capitaine"""');
    expect(t).toContain('"Assiette; piment\r\nbien chaud\nservi"');
    const [relu] = lireCsv(m1, t)!.fiches;
    for (const c of m1.champs) expect(relu[c.cle], c.cle).toEqual(fiche[c.cle]);
  });
});

describe('CSV import', () => {
  afterEach(() => vi.useRealTimers());

  it('maps headers by key or label, reads numbers, ignores unknown columns and fills auto values', () => {
    vi.useFakeTimers({ now: new Date(2026, 10, 20) });
    const t = 'code_produit,PLAT OU BOISSON,PRIX DE VENTE,Remarque,quantite_stock,seuil_alerte,Date mise à jour\n' +
      ',Jus de bissap,"1 500",x,,,\n' +
      'K-2,"Poulet, DG",6000,y,4,1,2026-11-18\n';
    const { fiches: [a, b], remarques } = lireCsv(m1, t)!;
    expect(a).toMatchObject({ designation: 'Jus de bissap', prix_unitaire: 1500, quantite_stock: 0, seuil_alerte: 0,
      valeur_stock: 0, date_maj: '20/11/2026', est_exemple: false });
    expect(a.code_produit).toMatch(/^PRD-2026-\d{4}$/);
    expect(a).not.toHaveProperty('Remarque');
    expect(b).toMatchObject({ code_produit: 'K-2', designation: 'Poulet, DG', prix_unitaire: 6000, valeur_stock: 24000, date_maj: '18/11/2026' });
    expect(remarques).toEqual([]);
  });

  it('leaves impossible dates and unreadable numbers empty and names them by line', async () => {
    vi.useFakeTimers({ now: new Date(2026, 10, 20) });
    const t = 'Plat ou boisson;Stock disponible;Prix de vente;Date mise à jour\n' +
      'Eau;abc;500;31/02/2026\nBière;-3;12,5;01/03/2026\nJus;2;1000;\n';
    const { fiches, remarques } = lireCsv(m1, t)!;
    expect(remarques).toEqual([
      'ligne 2 : nombre invalide abc (Stock disponible)',
      'ligne 2 : date invalide 31/02/2026',
      'ligne 3 : Le champ « Stock disponible » ne peut pas être négatif : -3',
      "ligne 3 : Le champ « Prix de vente » attend un nombre entier : les montants en FCFA n'ont pas de décimales : 12,5",
    ]);
    expect(fiches.map((f) => [f.quantite_stock, f.prix_unitaire, f.date_maj])).toEqual([
      ['', 500, ''],
      ['', '', '01/03/2026'],
      [2, 1000, '20/11/2026'],
    ]);
    const ecrire = vi.fn(async () => ({ ok: true }));
    expect((await importerCsv(m1, t, { ecrire })).message).toBe(
      '3 ligne(s) importée(s) depuis le fichier CSV. 4 valeur(s) laissée(s) vide(s) : ' + remarques.join(' ; ') + '.',
    );
  });

  it('reports progress every 250 rows written', async () => {
    const t = 'Plat ou boisson\r\n' + Array.from({ length: 600 }, (_, i) => `Plat ${i}`).join('\r\n');
    const progression = vi.fn();
    expect((await importerCsv(m1, t, { ecrire: async () => ({ ok: true }), ecrituresSimultanees: 8 }, progression)).n).toBe(600);
    expect(progression.mock.calls).toEqual([[250, 600], [500, 600]]);
  });

  it('maps "prix_unitaire" and a BOM-prefixed header too', () => {
    const [a] = lireCsv(m1, '\uFEFFprix_unitaire;Plat ou boisson\r\n2 000;Eau\r\n')!.fiches;
    expect(a).toMatchObject({ prix_unitaire: 2000, designation: 'Eau' });
  });

  it.each([
    ['Code article;Plat ou boisson\r\n'],
    ['\uFEFF'],
    ['Code article\r\n  \r\n\r\n'],
  ])('refuses a file without data rows (%j)', async (t) => {
    const ecrire = vi.fn();
    expect(await importerCsv(m1, t, { ecrire })).toEqual({ n: 0, message: MESSAGE_CSV_VIDE });
    expect(ecrire).not.toHaveBeenCalled();
  });

  it('counts accepted rows and stops with the reading message on a fault', async () => {
    const t = 'Plat ou boisson\nA\nB\nC\n';
    const refus = vi.fn(async (_t: string, v: Valeurs) => ({ ok: v.designation !== 'B' }));
    expect(await importerCsv(m1, t, { ecrire: refus })).toEqual({ n: 2, message: '2 ligne(s) importée(s) depuis le fichier CSV.' });
    const panne = vi.fn(async (_t: string, v: Valeurs) => {
      if (v.designation === 'B') throw new Error('disque plein');
      return { ok: true };
    });
    expect(await importerCsv(m1, t, { ecrire: panne })).toEqual({ n: 1, message: MESSAGE_CSV_ILLISIBLE });
  });
});

describe('CSV with the record store', () => {
  it('doubles the register when its own export is imported', async () => {
    const { baseVide } = await import('../test/store');
    const { genererExemples } = await import('../store/fiches');
    const { cheminMagasin } = await import('../store/cheminMagasin');
    await baseVide();
    await genererExemples('gerante');
    const chemin = cheminMagasin('gerante', false);
    const avant = await chemin.lire('carte_boissons');
    const r = await importerCsv(m1, ecrireCsv(m1, avant), chemin);
    expect(r).toEqual({ n: 4, message: '4 ligne(s) importée(s) depuis le fichier CSV.' });
    const apres = await chemin.lire('carte_boissons');
    expect(apres).toHaveLength(8);
    const codes = apres.map((f) => f.code_produit).sort();
    expect(codes).toEqual([...avant, ...avant].map((f) => f.code_produit).sort());
    expect(apres.filter((f) => f.est_exemple === false)).toHaveLength(4);
  });
});

describe('CSV import with several writes in flight', () => {
  it('queues rows in file order and stops queuing after a fault', async () => {
    const ordre: string[] = [];
    const ecrire = vi.fn(async (_t: string, v: Valeurs) => {
      ordre.push(String(v.designation));
      await new Promise((ok) => setTimeout(ok, Number(v.prix_unitaire)));
      if (v.designation === 'C') throw new Error('disque plein');
      return { ok: true };
    });
    const t = 'Plat ou boisson;Prix de vente\n' + ['A;20', 'B;20', 'C;1', 'D;20', 'E;20'].join('\n');
    const r = await importerCsv(m1, t, { ecrire, ecrituresSimultanees: 3 });
    expect(ordre).toEqual(['A', 'B', 'C']);
    expect(r.message).toBe(MESSAGE_CSV_ILLISIBLE);
  });
});
