import { describe, expect, it } from 'vitest';
import { enAlerteStock, moduleParId } from './catalogue';
import { appliquerDerives, ficheStockee, valeursAEcrire } from './derives';
import type { Valeurs } from './modele';

const ARTICLES = moduleParId('module1')!;

const T0 = '2026-12-01T18:00:00.000Z';
const avant = '2026-12-01T17:00:00.000Z';
const apres = (minutes: number) => new Date(Date.parse(T0) + minutes * 60_000).toISOString();

const castel = (o: Valeurs = {}): Valeurs => ({
  id: 'a1', code_produit: 'PRD-CASTEL', designation: 'Castel 65 cl', conditionnement: 'Bouteille 65 cl',
  quantite_stock: 48, seuil_alerte: 12, prix_unitaire: 1000, statut: 'Disponible', compte_le: T0, modifie_le: T0, cree_le: avant, ...o,
});
const guinness: Valeurs = {
  id: 'a2', code_produit: 'PRD-GUIN', designation: 'Guinness', conditionnement: 'Bouteille 33 cl',
  quantite_stock: 30, seuil_alerte: 5, prix_unitaire: 1200, statut: 'Disponible', compte_le: T0,
};
const vente = (code: string, quantite: number, le: string, o: Valeurs = {}): Valeurs => ({ code_produit: code, quantite, prix_unitaire: 1000, statut: 'Payé', cree_le: le, ...o });
const livraison = (o: Valeurs): Valeurs => ({ type_appro: 'Casiers boissons', statut: 'Réceptionné', cree_le: apres(30), ...o });

const stocks = (articles: Valeurs[], additions: Valeurs[], appros: Valeurs[] = []) =>
  appliquerDerives(ARTICLES, articles, { tables_additions: additions, appro_casiers: appros });

describe('stock that follows the sales and deliveries', () => {
  it.each<[string, Valeurs[], Valeurs[], Valeurs[], number[]]>([
    ['7 sold then 2 crates of 65 cl delivered, from a count of 48', [castel()],
      [vente('PRD-CASTEL', 7, apres(10))], [livraison({ code_produit: 'PRD-CASTEL', quantite: 2 })], [65]],
    ['a cancelled bill gives its quantity back', [castel()],
      [vente('PRD-CASTEL', 7, apres(10)), vente('PRD-CASTEL', 5, apres(11), { statut: 'Annulé' })], [], [41]],
    ['a bill with lines counts each line, not its principal article', [castel(), guinness],
      [vente('PRD-CASTEL', 9, apres(5), { lignes: [{ code_produit: 'PRD-CASTEL', quantite: 3, prix_unitaire: 1000 }, { code_produit: 'PRD-GUIN', quantite: 2, prix_unitaire: 1200 }, { code_produit: 'PRD-CASTEL', quantite: 1, prix_unitaire: 1000 }] })],
      [], [44, 28]],
    ['the form names an article by its name, in any case', [castel()], [vente('castel  65 CL', 2, apres(1))], [], [46]],
    ['sales and deliveries before the last count are in it already', [castel()],
      [vente('PRD-CASTEL', 7, avant)], [livraison({ code_produit: 'PRD-CASTEL', quantite: 2, cree_le: avant })], [48]],
    ['an older article was counted when it was last written', [castel({ compte_le: undefined, modifie_le: apres(20) })],
      [vente('PRD-CASTEL', 7, apres(10)), vente('PRD-CASTEL', 2, apres(21))], [], [46]],
    ['units typed on a delivery win; crates of 33 cl hold 24; an order not received brings nothing', [castel(), guinness], [],
      [livraison({ code_produit: 'PRD-CASTEL', quantite: 2, unites_recues: 20 }), livraison({ code_produit: 'Guinness', quantite: 1 }),
        livraison({ code_produit: 'PRD-CASTEL', quantite: 5, statut: 'Commandé' })], [68, 54]],
    ['a delivery of anything else counts its quantity', [castel({ conditionnement: 'Assiette' })], [],
      [livraison({ code_produit: 'PRD-CASTEL', quantite: 3, type_appro: 'Poissons & Viandes' })], [51]],
    ['a bill naming no known article moves nothing', [castel()], [vente('Inconnu', 3, apres(1)), vente('', 3, apres(1))], [], [48]],
  ])('%s', (_, articles, additions, appros, attendus) => {
    expect(stocks(articles, additions, appros).map((a) => a.quantite_stock)).toEqual(attendus);
  });

  it('two phones selling the last 2 at once both count, and nothing is written to the article', () => {
    const article = castel({ quantite_stock: 2, seuil_alerte: 1 });
    const copie = structuredClone(article);
    const [vue] = stocks([article], [vente('PRD-CASTEL', 1, apres(1), { id: 'tel-1' }), vente('PRD-CASTEL', 1, apres(1), { id: 'tel-2' })]);
    expect(vue).toMatchObject({ quantite_stock: 0, valeur_stock: 0 });
    expect(enAlerteStock(vue)).toBe(true);
    expect(article).toEqual(copie);
    expect(ficheStockee(vue)).toBe(article);
  });

  it('a sale past the stock shows it below zero, an alert worth nothing; the alert reads the stock shown', () => {
    const [vue] = stocks([castel({ quantite_stock: 3 })], [vente('PRD-CASTEL', 5, apres(1))]);
    expect(vue).toMatchObject({ quantite_stock: -2, valeur_stock: 0 });
    expect(enAlerteStock(vue)).toBe(true);
    // 14 counted, threshold 12: 2 sold brings it to the threshold, 1 delivered lifts it back.
    const [basse] = stocks([castel({ quantite_stock: 14 })], [vente('PRD-CASTEL', 2, apres(1))]);
    expect(enAlerteStock(basse)).toBe(true);
    expect(enAlerteStock(stocks([castel({ quantite_stock: 14 })], [vente('PRD-CASTEL', 2, apres(1))], [livraison({ code_produit: 'PRD-CASTEL', quantite: 1, unites_recues: 1 })])[0])).toBe(false);
  });

  it('a typed stock is a count: it resets the base, while another edit keeps the last count', () => {
    const stockee = castel();
    const additions = [vente('PRD-CASTEL', 7, apres(10))];
    const [vue] = stocks([stockee], additions);
    expect(vue.quantite_stock).toBe(41);

    // A price change leaves the stock following the same count.
    const prix = valeursAEcrire(ARTICLES, { ...vue, prix_unitaire: 1100 }, stockee, vue, new Date(apres(15)));
    expect(prix).toMatchObject({ quantite_stock: 48, compte_le: T0, prix_unitaire: 1100 });
    expect(stocks([{ ...stockee, ...prix }], additions)[0].quantite_stock).toBe(41);

    // 40 on the shelf: the count is stamped, the earlier sale is in it, a later one moves it.
    const compte = valeursAEcrire(ARTICLES, { ...vue, quantite_stock: '40' }, stockee, vue, new Date(apres(15)));
    expect(compte).toMatchObject({ quantite_stock: '40', compte_le: apres(15), stock_attendu: 41 });
    expect(stocks([{ ...stockee, ...compte }], [...additions, vente('PRD-CASTEL', 1, apres(16))])[0].quantite_stock).toBe(39);

    // An older article edited without a count keeps reading from when it was last written.
    const ancienne = castel({ compte_le: undefined, modifie_le: apres(5) });
    expect(valeursAEcrire(ARTICLES, { ...ancienne, seuil_alerte: 6 }, ancienne, ancienne, new Date(apres(15))).compte_le).toBe(apres(5));
  });
});
