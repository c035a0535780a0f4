import { describe, expect, it } from 'vitest';
import type { Valeurs } from '../engine/modele';
import { formaterMontant } from '../engine/valeurs';
import { structureParDefaut } from '../profile/structure';
import { articlesACompter, dernierInventaire, descriptionEcarts, inventaire, nomFichierEcarts } from './inventaire';
import { ACHATS, ADDITIONS, ARTICLES, type Registres } from './soiree';

const T0 = '2026-12-01T10:00:00.000Z';
const soir = '2026-12-01T20:00:00.000Z';
const COMPTE = new Date('2026-12-02T09:30:00.000Z');

const article = (id: string, code: string, designation: string, stock: number, prix: number, categorie = 'Bières locales'): Valeurs => ({
  id, code_produit: code, designation, categorie, conditionnement: 'Bouteille 65 cl', quantite_stock: stock, seuil_alerte: 5,
  prix_unitaire: prix, date_maj: '01/12/2026', statut: 'Disponible', compte_le: T0, version_enregistrement: 4,
});

const tables = (articles: Valeurs[]): Registres => ({
  [ARTICLES.table]: articles,
  [ADDITIONS.table]: [{ code_produit: 'CAS', quantite: 7, statut: 'Payé', cree_le: soir }],
  [ACHATS.table]: [{ code_produit: 'CAS', type_appro: 'Casiers boissons', quantite: 2, statut: 'Réceptionné', cree_le: soir }],
});

const stockees = [
  article('a1', 'CAS', 'Castel', 48, 1000),
  article('a2', 'GUI', 'Guinness', 30, 1200),
  article('a3', 'POI', 'Poisson braisé', 10, 4500, 'Grillades & Braisés'),
  article('a4', 'FAN', 'Fanta', 12, 600, 'Sucreries & Jus'),
];

describe('counting the shelf', () => {
  const vues = articlesACompter(tables(stockees));
  const r = inventaire(vues, { a1: '60', a2: ' 30 ', a3: '', a4: '2,5' }, COMPTE);

  it('lists the articles by family then name, each with the stock it should hold', () => {
    expect(vues.map((a) => [a.designation, a.quantite_stock])).toEqual([
      ['Castel', 65], ['Guinness', 30], ['Poisson braisé', 10], ['Fanta', 12],
    ]);
  });

  it('records a count per article typed, with its difference in units and at the selling price', () => {
    expect(r.ecarts).toEqual([
      { code: 'CAS', designation: 'Castel', attendu: 65, compte: 60, ecart: -5, valeur: -5000 },
      { code: 'GUI', designation: 'Guinness', attendu: 30, compte: 30, ecart: 0, valeur: 0 },
    ]);
    expect(r.erreurs).toEqual({ a4: 'Le champ « Stock compté » attend un nombre entier.' });
    expect(r.ecritures.map((e) => [e.valeurs.id, e.versionBase, e.valeurs.quantite_stock, e.valeurs.compte_le, e.valeurs.stock_attendu, e.valeurs.valeur_stock])).toEqual([
      ['a1', 4, 60, COMPTE.toISOString(), 65, 60000],
      ['a2', 4, 30, COMPTE.toISOString(), 30, 36000],
    ]);
  });

  it('once written, the stock follows from the count, and the last inventory reads back the same differences', () => {
    const ecrites = stockees.map((a) => ({ ...a, ...r.ecritures.find((e) => e.valeurs.id === a.id)?.valeurs }));
    const avant = tables(ecrites);
    const apres = { ...avant, [ADDITIONS.table]: [...avant[ADDITIONS.table]!, { code_produit: 'CAS', quantite: 1, statut: 'Payé', cree_le: '2026-12-02T20:00:00.000Z' }] };
    expect(articlesACompter(apres).map((a) => a.quantite_stock)).toEqual([59, 30, 10, 12]);
    expect(dernierInventaire(ecrites)).toEqual({ le: COMPTE.toISOString(), ecarts: r.ecarts });
    expect(dernierInventaire(stockees)).toBeUndefined();
  });

  it('prints the differences with their totals', () => {
    const d = descriptionEcarts(r.ecarts, COMPTE.toISOString(), structureParDefaut());
    const [section] = d.sections;
    expect(d.titre).toMatch(/^Écarts d'inventaire — 02\/12\/2026 \d{2}:30$/);
    expect(section.titre).toBe('Articles comptés (2), dont 1 en manque');
    expect(section.lignes[0]).toEqual(['CAS', 'Castel', '65', '60', '-5', formaterMontant(-5000, 'FCFA')]);
    expect(section.ligneTotaux).toEqual(['TOTAL', '', '95', '90', '-5', formaterMontant(-5000, 'FCFA')]);
    expect(nomFichierEcarts(COMPTE.toISOString())).toMatch(/^ecarts-inventaire-2026-12-02-\d{2}30\.pdf$/);
  });
});
