import { describe, expect, it } from 'vitest';
import { moduleParId } from './catalogue';
import { menuCommande, NOMBRE_DERNIERS_VENDUS, TITRE_DERNIERS_VENDUS, TITRE_RECHERCHE } from './commande';

const m2 = moduleParId('module2')!;
const article = (code: string, designation: string, categorie: string, prix = 1000) => ({ code_produit: code, designation, categorie, prix_unitaire: prix });
const carte = [
  article('CAS', 'Castel 65 cl', 'Bières locales'),
  article('EAU', 'Eau Mayo 1,5 l', 'Eau minérale', 500),
  article('POI', 'Poisson braisé', 'Grillades & Braisés', 4500),
  article('GUI', 'Guinness', 'Bières locales', 1200),
  article('NDO', 'Ndolè', ''),
  article('', 'Sans code', 'Bières locales'),
];
const titres = (g: { titre: string; articles: { code: string }[] }[]) => g.map((x) => `${x.titre}: ${x.articles.map((a) => a.code).join(',')}`);

describe('the menu of an order', () => {
  it('groups by family in the menu order, unnamed last, articles without a code left out', () => {
    expect(titres(menuCommande(m2, carte, []))).toEqual([
      'Grillades & Braisés: POI',
      'Bières locales: CAS,GUI',
      'Eau minérale: EAU',
      'Autres: NDO',
    ]);
    expect(menuCommande(m2, carte, [])[0].articles[0]).toEqual({ code: 'POI', designation: 'Poisson braisé', prix: 4500 });
  });

  it('puts the articles sold last first, from lines and from bills without lines alike', () => {
    const ventes = [
      { modifie_le: '2026-12-01T20:00:00.000Z', code_produit: 'EAU', quantite: 1 },
      { modifie_le: '2026-12-01T22:00:00.000Z', lignes: [{ code_produit: 'GUI', quantite: 2, prix_unitaire: 1200 }, { code_produit: 'CAS', quantite: 1, prix_unitaire: 1000 }] },
      { modifie_le: '2026-12-01T21:00:00.000Z', lignes: [{ code_produit: 'GUI', quantite: 1, prix_unitaire: 1200 }, { code_produit: 'RETIRE', quantite: 1, prix_unitaire: 1 }] },
    ];
    expect(titres(menuCommande(m2, carte, ventes))[0]).toBe(`${TITRE_DERNIERS_VENDUS}: GUI,CAS,EAU`);
    const beaucoup = Array.from({ length: 10 }, (_, i) => ({ code_produit: `A${i}`, designation: `Article ${i}`, categorie: 'Bières locales' }));
    const ventesBeaucoup = beaucoup.map((a, i) => ({ modifie_le: `2026-12-01T20:${String(i).padStart(2, '0')}:00.000Z`, code_produit: a.code_produit }));
    expect(menuCommande(m2, beaucoup, ventesBeaucoup)[0].articles).toHaveLength(NOMBRE_DERNIERS_VENDUS);
  });

  it('finds articles by name or code without case or accents', () => {
    expect(titres(menuCommande(m2, carte, [], '  ndole '))).toEqual([`${TITRE_RECHERCHE}: NDO`]);
    expect(titres(menuCommande(m2, carte, [], 'gui'))).toEqual([`${TITRE_RECHERCHE}: GUI`]);
    expect(menuCommande(m2, carte, [], 'whisky')).toEqual([]);
  });

  it('is empty for a register without lines', () => {
    expect(menuCommande(moduleParId('module4')!, carte, [])).toEqual([]);
  });
});
