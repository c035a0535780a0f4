import { describe, expect, it } from 'vitest';
import { moduleParId } from './catalogue';
import { celluleCsv, ecrireCsv, lireCsv } from './csv';
import { verifierFiche } from './formulaire';
import { ajouterArticle, lignesDeVente, lireTexteLignes, retirerUn, texteLignes, type LigneAddition } from './lignes';
import { calculerChamps, valeursParDefaut, type Valeurs } from './modele';

const m2 = moduleParId('module2')!;
const castel = (quantite: number, prix = 1000): LigneAddition => ({ code_produit: 'CAS', quantite, prix_unitaire: prix, designation: 'Castel 65 cl' });
const guinness = (quantite: number, prix = 1200): LigneAddition => ({ code_produit: 'GUI', quantite, prix_unitaire: prix, designation: 'Guinness' });
const poisson = (quantite: number, prix = 4500): LigneAddition => ({ code_produit: 'POI', quantite, prix_unitaire: prix, designation: 'Poisson braisé' });

describe('a bill with lines', () => {
  it.each([
    // lines, principal article, quantity, unit price, total
    ['one line', [castel(3)], 'CAS', 3, 1000, 3000],
    ['same price everywhere', [castel(3), guinness(2, 1000)], 'CAS', 5, 1000, 5000],
    ['whole average price', [castel(3), guinness(2), poisson(1)], 'POI', 6, 1650, 9900],
    ['average not whole: one order at its total', [castel(2), poisson(1)], 'POI', 1, 6500, 6500],
    ['tie on the amount: the first line', [castel(2, 1500), guinness(1, 3000)], 'CAS', 3, 2000, 6000],
    ['a free line', [castel(2), guinness(1, 0)], 'CAS', 1, 2000, 2000],
  ])('%s', (_nom, lignes, article, quantite, prix, total) => {
    const v = calculerChamps(m2, { ...valeursParDefaut(m2), lignes, code_produit: 'AUTRE', quantite: 9, prix_unitaire: 9, montant_verse: 500 });
    expect(v.code_produit).toBe(article);
    expect([v.quantite, v.prix_unitaire]).toEqual([quantite, prix]);
    expect(v.montant_total).toBe(total);
    expect(v.reste_a_payer).toBe(total - 500);
  });

  it('leaves a bill without lines exactly as it was', () => {
    const sans = { ...m2.exemples[1] };
    for (const lignes of [undefined, '', [], [{ quantite: 2 }]]) {
      const v = calculerChamps(m2, { ...sans, lignes });
      expect([v.code_produit, v.quantite, v.prix_unitaire, v.montant_total, v.reste_a_payer]).toEqual(['KPR-ART-002', 2, 6000, 12000, 5000]);
    }
    expect(lignesDeVente(sans)).toEqual([{ code_produit: 'KPR-ART-002', quantite: 2, prix_unitaire: 6000 }]);
  });

  it('adds a tap to the round being taken, never to a line already saved', () => {
    const article = { code: 'CAS', prix: 1000, designation: 'Castel 65 cl' };
    let l = ajouterArticle([], 0, article);
    l = ajouterArticle(l, 0, article);
    expect(l).toEqual([castel(2)]);
    // Saved with two lines: a tap on Castel now starts a new round.
    const sauvees = [castel(2), guinness(1)];
    l = ajouterArticle(ajouterArticle(sauvees, 2, article), 2, article);
    expect(l).toEqual([castel(2), guinness(1), castel(2)]);
    expect(retirerUn(retirerUn(l, 2), 2)).toEqual(sauvees);
  });

  it('refuses a saved line with a quantity under 1 or a price with decimals', () => {
    const base = { ...valeursParDefaut(m2), client_nom: 'Table', serveuse: 'Grâce' };
    expect(verifierFiche(m2, { ...base, lignes: [castel(3)] }).lignes).toBeUndefined();
    expect(verifierFiche(m2, { ...base, lignes: [castel(3), guinness(0)] }).lignes).toBe('Ligne 2 (Guinness) : la quantité doit être au moins 1.');
    expect(verifierFiche(m2, { ...base, lignes: [castel(1, 999.5)] }).lignes).toMatch(/^Le champ « Ligne 1 \(Castel 65 cl\) : prix » attend un nombre entier/);
  });
});

describe('lines in CSV', () => {
  const bill = (lignes: LigneAddition[], numero_ticket = 'TAB-1'): Valeurs =>
    calculerChamps(m2, { ...valeursParDefaut(m2), numero_ticket, client_nom: 'Table 3', serveuse: 'Grâce', code_produit: 'CAS', quantite: 1, prix_unitaire: 1000, lignes });

  it('writes one readable column, last, and reads it back', () => {
    const lignes = [castel(3), { ...guinness(2), designation: 'Guinness; grande' }, { code_produit: 'SANS-NOM', quantite: 1, prix_unitaire: 12500 }];
    const t = ecrireCsv(m2, [bill(lignes), bill([], 'TAB-2')]);
    const [entete, ligne1, ligne2] = t.split('\r\n');
    expect(entete.endsWith(';Détail commande;Lignes commande')).toBe(true);
    expect(ligne1).toContain('"3 × Castel 65 cl (CAS) à 1\u00a0000 ; 2 × Guinness; grande (GUI) à 1\u00a0200 ; 1 × (SANS-NOM) à 12\u00a0500"');
    expect(ligne2.endsWith(';')).toBe(true);
    const lu = lireCsv(m2, t, {})!;
    expect(lu.refus).toEqual([]);
    expect(lu.fiches[0].lignes).toEqual(lignes);
    expect(lu.fiches[0].montant_total).toBe(3000 + 2400 + 12500);
    expect(lu.fiches[1].lignes).toEqual([]);
  });

  it.each([
    ['3 x Castel (CAS) à 1000;2*Guinness(GUI)à 1 200 FCFA', [castel(3), guinness(2)].map(({ designation, ...l }) => ({ ...l, designation: designation === 'Castel 65 cl' ? 'Castel' : designation }))],
  ])('reads lines typed by hand: %s', (cellule, attendu) => {
    expect(lireTexteLignes(cellule)).toEqual({ lignes: attendu });
  });

  it.each([
    ['3 Castel à 1000', 'ligne de commande 1 illisible « 3 Castel à 1000 » (attendu : 3 × Article (CODE) à 1 000)'],
    ['2 × Castel (CAS) à 1000 ; 0 × Guinness (GUI) à 1200', 'ligne de commande 2 : la quantité doit être au moins 1'],
    ['1 × Castel (CAS) à mille', 'ligne de commande 1 : nombre illisible'],
    ['1,5 × Castel (CAS) à 1000', 'ligne de commande 1 : nombre illisible'],
    ['1 × Castel () à 1000', 'ligne de commande 1 illisible « 1 × Castel () à 1000 » (attendu : 3 × Article (CODE) à 1 000)'],
  ])('refuses the row of a bad cell by its line: %s', (cellule, raison) => {
    const t = `N° addition;Client / Habitué;Serveuse / Bar;Article principal;Lignes commande\r\nTAB-9;Table 3;Grâce;CAS;${celluleCsv(cellule)}`;
    expect(lireCsv(m2, t)!.refus).toEqual([`ligne 2 : Lignes commande : ${raison}`]);
  });

  it('reads the readable form of any lines back to the same lines', () => {
    const lignes = [poisson(1), castel(12, 0), guinness(3)];
    expect(lireTexteLignes(texteLignes(lignes))).toEqual({ lignes });
  });
});
