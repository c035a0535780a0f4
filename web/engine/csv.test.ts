import { afterEach, describe, expect, it, vi } from 'vitest';
import { moduleParId } from './catalogue';
import { calculerChamps, type Valeurs } from './modele';
import { decoderCsv, ecrireCsv, importerCsv, lireCsv, lireNombreCsv, MESSAGE_CSV_ILLISIBLE, MESSAGE_CSV_VIDE, nomFichierCsv } from './csv';
import { nombre } from './valeurs';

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

  it('maps headers by key or label, reads numbers, ignores unknown columns and fills what a new form starts with', () => {
    vi.useFakeTimers({ now: new Date(2026, 10, 20) });
    const t = 'code_produit,PLAT OU BOISSON,PRIX DE VENTE,Remarque,quantite_stock,seuil_alerte,Date mise à jour\n' +
      ',Jus de bissap,"1 500",x,,,\n' +
      'K-2,"Poulet, DG",6000,y,4,1,2026-11-18\n';
    const { fiches: [a, b], refus } = lireCsv(m1, t)!;
    expect(a).toMatchObject({ designation: 'Jus de bissap', prix_unitaire: 1500, quantite_stock: 0, seuil_alerte: 0,
      valeur_stock: 0, date_maj: '20/11/2026', categorie: 'Grillades & Braisés', statut: 'Disponible', est_exemple: false });
    expect(a.code_produit).toMatch(/^PRD-2026-\d{4}$/);
    expect(a).not.toHaveProperty('Remarque');
    expect(b).toMatchObject({ code_produit: 'K-2', designation: 'Poulet, DG', prix_unitaire: 6000, valeur_stock: 24000, date_maj: '18/11/2026' });
    expect(refus).toEqual([]);
  });

  it.each([
    ['1 200', 1200],
    ['1\u00A0200', 1200],
    ['1 200 FCFA', 1200],
    ['1200F CFA', 1200],
    ['1.200', 1200],
    ['12.500.000', 12500000],
    ['', 0],
  ])('reads the amount %j as %d', (cellule, attendu) => {
    expect(lireNombreCsv(cellule, m1.champs.find((c) => c.cle === 'prix_unitaire')!)).toEqual({ valeur: attendu });
  });

  it.each([
    ['prix_unitaire', 'abc', 'Le champ « Prix de vente » attend un nombre : abc'],
    ['prix_unitaire', '12.5', "Le champ « Prix de vente » attend un nombre entier : les montants en FCFA n'ont pas de décimales : 12.5"],
    ['quantite_stock', '-5', 'Le champ « Stock disponible » ne peut pas être négatif : -5'],
    ['quantite_stock', '12,5', 'Le champ « Stock disponible » attend un nombre entier : 12,5'],
    ['quantite_stock', '3 FCFA', 'Le champ « Stock disponible » attend un nombre : 3 FCFA'],
  ])('refuses %s %j', (cle, cellule, refus) => {
    expect(lireNombreCsv(cellule, m1.champs.find((c) => c.cle === cle)!)).toEqual({ refus });
  });

  it('writes only the good rows and lists the refused ones by line, refusing a code already stored by default', async () => {
    const t = [
      'Code article;Plat ou boisson;Famille carte;Stock disponible;Prix de vente;Date mise à jour',
      ';Jus de bissap;Sucreries & Jus;10;1 200;',
      ';Brochettes;Grillades & Braisés;5;1 200 FCFA;',
      ';Poisson braisé;plats traditionnels;2;1.200;',
      ';Eau;Eau minérale;3;abc;',
      ';Bière;Bières locales;-5;1000;',
      ';Vin;Vins & Liqueurs;12,5;3000;31/02/2026',
      ';;Sucreries & Jus;1;500;',
      ';Salade;Fruits;1;500;',
      'PRD-2026-0001;Poulet DG;Grillades & Braisés;1;6000;',
      'PRD-2026-0099;Poulet;Grillades & Braisés;1;6000;',
      'PRD-2026-0099;Poulet bis;Grillades & Braisés;1;6000;',
    ].join('\r\n');
    const stocke = { id: 'f1', code_produit: 'PRD-2026-0001', designation: 'Poulet', version_enregistrement: 3 };
    const ecrire = vi.fn(async (_t: string, _v: Valeurs) => ({ ok: true }));
    const r = await importerCsv(m1, t, { lire: async () => [stocke], ecrire });
    expect(ecrire.mock.calls.map(([, v]) => [v.designation, v.prix_unitaire, v.categorie])).toEqual([
      ['Jus de bissap', 1200, 'Sucreries & Jus'],
      ['Brochettes', 1200, 'Grillades & Braisés'],
      ['Poisson braisé', 1200, 'Plats traditionnels'],
      ['Poulet', 6000, 'Grillades & Braisés'],
    ]);
    expect(r).toEqual({
      n: 4,
      message:
        '4 ligne(s) importée(s) depuis le fichier CSV. 7 ligne(s) refusée(s) : ' +
        'ligne 5 : Le champ « Prix de vente » attend un nombre : abc ; ' +
        'ligne 6 : Le champ « Stock disponible » ne peut pas être négatif : -5 ; ' +
        'ligne 7 : Le champ « Stock disponible » attend un nombre entier : 12,5, Date mise à jour : La date 31/02/2026 n\'existe pas dans le calendrier ; ' +
        'ligne 8 : Le champ « Plat ou boisson » est obligatoire ; ' +
        "ligne 9 : « Fruits » n'est pas un choix possible de « Famille carte » ; " +
        'ligne 10 : Le code « PRD-2026-0001 » existe déjà ; ' +
        'ligne 12 : Le code « PRD-2026-0099 » figure déjà à la ligne 11.',
    });
  });

  it('updates the stored record a code names when the owner chose so, keeping what the file leaves empty', async () => {
    const t = 'Code article;Plat ou boisson;Prix de vente;Portion / Format\r\nPRD-2026-0001;Poulet DG;6500;\r\n;Riz;800;Assiette';
    const stocke = { id: 'f1', code_produit: 'PRD-2026-0001', designation: 'Poulet', categorie: 'Plats traditionnels', conditionnement: 'Plat partagé',
      quantite_stock: 4, seuil_alerte: 1, prix_unitaire: 6000, date_maj: '01/12/2026', statut: 'Disponible', version_enregistrement: 3 };
    const ecrire = vi.fn(async () => ({ ok: true }));
    const r = await importerCsv(m1, t, { lire: async () => [stocke], ecrire }, undefined, 'mettreAJour');
    expect(r.message).toBe('2 ligne(s) importée(s) depuis le fichier CSV, dont 1 fiche(s) mise(s) à jour.');
    const [[, maj, base], [, nouvelle, sansBase]] = ecrire.mock.calls as unknown as [string, Valeurs, number | undefined][];
    expect(base).toBe(3);
    expect(maj).toMatchObject({ id: 'f1', designation: 'Poulet DG', prix_unitaire: 6500, conditionnement: 'Plat partagé', quantite_stock: 4, valeur_stock: 26000 });
    expect(sansBase).toBeUndefined();
    expect(nouvelle.id).toBeUndefined();
  });

  it("keeps a regular's typed opening figures when his exported row, bills included, comes back", async () => {
    const m3 = moduleParId('module3')!;
    const t = 'Code habitué;Nom / Surnom;Total consommé;Total réglé\r\nCLI-1;Tonton Bébert;3800;1000';
    const stocke = { id: 'h1', code_client: 'CLI-1', nom_complet: 'Tonton', telephone: '06 612 34 57', preference: 'Bière', date_visite: '01/12/2026',
      plafond_ardoise: 10000, montant_attendu: 1000, montant_verse: 1000, statut: 'À jour', version_enregistrement: 2 };
    const ecrire = vi.fn(async () => ({ ok: true }));
    const r = await importerCsv(m3, t, { lire: async () => [stocke], ecrire }, undefined, 'mettreAJour');
    expect(r.message).toContain('1 fiche(s) mise(s) à jour');
    const [[, maj]] = ecrire.mock.calls as unknown as [string, Valeurs][];
    expect(maj).toMatchObject({ nom_complet: 'Tonton Bébert', montant_attendu: 1000, montant_verse: 1000 });
  });

  it('reads a stock in the file as a count made at the import, and a stock left as stored as the last count', async () => {
    const compte = '2026-12-01T10:00:00.000Z';
    const article = (code: string, id: string) => ({ id, code_produit: code, designation: code, categorie: 'Bières locales', conditionnement: 'Bouteille 65 cl',
      quantite_stock: 4, seuil_alerte: 1, prix_unitaire: 1000, date_maj: '01/12/2026', statut: 'Disponible', version_enregistrement: 1, compte_le: compte });
    const t = 'Code article;Stock disponible;Plat ou boisson\r\nPRD-1;9;\r\nPRD-2;4;\r\n;3;Jus';
    const ecrire = vi.fn(async () => ({ ok: true }));
    const avant = new Date().toISOString();
    await importerCsv(m1, t, { lire: async () => [article('PRD-1', 'f1'), article('PRD-2', 'f2')], ecrire }, undefined, 'mettreAJour');
    const [[, compte1], [, garde], [, nouvel]] = ecrire.mock.calls as unknown as [string, Valeurs][];
    expect(compte1.quantite_stock).toBe(9);
    expect(String(compte1.compte_le) >= avant).toBe(true);
    expect(garde).toMatchObject({ quantite_stock: 4, compte_le: compte });
    expect(String(nouvel.compte_le) >= avant).toBe(true);
  });

  it('reads a Windows-1252 file, where bytes are not UTF-8, with its accents', () => {
    const texte = 'Plat ou boisson;Prix de vente\r\nJus de foléré;1 000 FCFA\r\nBœuf — maison;1500';
    const hautes: Record<string, number> = { '—': 0x97, œ: 0x9c };
    const cp1252 = Uint8Array.from([...texte].map((ch) => hautes[ch] ?? ch.charCodeAt(0)));
    expect(decoderCsv(cp1252)).toBe(texte);
    expect(decoderCsv(new TextEncoder().encode('\uFEFF' + texte))).toBe(texte);
    expect(lireCsv(m1, decoderCsv(cp1252))!.fiches.map((f) => f.designation)).toEqual(['Jus de foléré', 'Bœuf — maison']);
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

  it('counts accepted rows, lists a row the write path refused, and stops with the reading message on a fault', async () => {
    const t = 'Plat ou boisson\nA\nB\nC\n';
    const refus = vi.fn(async (_t: string, v: Valeurs) => (v.designation !== 'B' ? { ok: true } : { ok: false, message: 'Refusé par l\'appareil maître.' }));
    expect(await importerCsv(m1, t, { ecrire: refus })).toEqual({
      n: 2,
      message: "2 ligne(s) importée(s) depuis le fichier CSV. 1 ligne(s) refusée(s) : ligne 3 : Refusé par l'appareil maître..",
    });
    const panne = vi.fn(async (_t: string, v: Valeurs) => {
      if (v.designation === 'B') throw new Error('disque plein');
      return { ok: true };
    });
    expect(await importerCsv(m1, t, { ecrire: panne })).toEqual({ n: 1, message: MESSAGE_CSV_ILLISIBLE });
  });
});

describe('CSV with the record store', () => {
  it('refuses its own export by default and updates every record when asked, without doubling the register', async () => {
    const { baseVide } = await import('../test/store');
    const { genererExemples } = await import('../store/fiches');
    const { cheminMagasin } = await import('../store/cheminMagasin');
    await baseVide();
    await genererExemples('gerante');
    const chemin = cheminMagasin('gerante', false);
    const avant = await chemin.lire('carte_boissons');
    const texte = ecrireCsv(m1, avant.map((f) => ({ ...f, prix_unitaire: nombre(f.prix_unitaire) + 100 })));
    const refuse = await importerCsv(m1, texte, chemin);
    expect(refuse.n).toBe(0);
    expect(refuse.message).toMatch(/^0 ligne\(s\) importée\(s\) depuis le fichier CSV\. 4 ligne\(s\) refusée\(s\) : ligne 2 : Le code « .+ » existe déjà ;/);
    const r = await importerCsv(m1, texte, chemin, undefined, 'mettreAJour');
    expect(r).toEqual({ n: 4, message: '4 ligne(s) importée(s) depuis le fichier CSV, dont 4 fiche(s) mise(s) à jour.' });
    const apres = await chemin.lire('carte_boissons');
    expect(apres).toHaveLength(4);
    const prix = (l: Valeurs[]): Record<string, number> => Object.fromEntries(l.map((f) => [f.code_produit, nombre(f.prix_unitaire)]));
    expect(prix(apres)).toEqual(Object.fromEntries(Object.entries(prix(avant)).map(([k, p]) => [k, p + 100])));
    expect(apres.every((f) => f.version_enregistrement === 2 && f.est_exemple === false)).toBe(true);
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
