import { describe, expect, it } from 'vitest';
import { appliquerDerives, estDerive, ficheStockee, tablesSources, valeursAEcrire } from './derives';
import type { DefinitionChamp, DefinitionModule, Valeurs } from './modele';
import { nombre } from './valeurs';

const champ = (cle: string, type: DefinitionChamp['type'], calcule?: (v: Valeurs) => number): DefinitionChamp => ({ cle, libelle: cle, type, obligatoire: false, court: true, calcule });

// A stock counted by hand, then moved by deliveries: the same shape as a regular's tab.
const stock: DefinitionModule = {
  id: 'essai', nom: 'Essai', nomCourt: 'Essai', icone: '', table: 'articles', objetCentral: 'Article',
  champs: [champ('code', 'texte'), champ('compte', 'entier'), champ('prix', 'montant'), champ('valeur', 'calcule', (v) => nombre(v.compte) * nombre(v.prix))],
  colonnes: ['code'], triDefaut: { colonne: 'code', sens: 'asc' }, indicateurs: [], documents: [], parametres: [], exemples: [],
  derives: {
    sources: ['livraisons'],
    champs: ['compte'],
    calculer: (fiches, sources) =>
      fiches.map((f) => ({ ...f, compte: nombre(f.compte) + (sources.livraisons ?? []).filter((l) => l.code === f.code).reduce((s, l) => s + nombre(l.quantite), 0) })),
  },
};

describe('derived figures', () => {
  const stockees: Valeurs[] = [{ id: 'a', code: 'A', compte: 10, prix: 100 }, { id: 'b', code: 'B', compte: '', prix: 50 }];
  const livraisons = [{ code: 'A', quantite: 5 }, { code: 'B', quantite: 2 }, { code: 'A', quantite: 1 }];

  it('shows the figures derived from the sources, computed fields following, the stored records untouched', () => {
    expect(tablesSources(stock)).toEqual(['livraisons']);
    const vues = appliquerDerives(stock, stockees, { livraisons });
    expect(vues.map((f) => [f.compte, f.valeur])).toEqual([[16, 1600], [2, 100]]);
    expect(vues.map(ficheStockee)).toEqual(stockees);
    expect(stockees[0].compte).toBe(10);
    // A missing source table derives from nothing; an object never derived is its own stored record.
    expect(appliquerDerives(stock, stockees, {}).map((f) => f.compte)).toEqual([10, 0]);
    expect(ficheStockee(stockees[1])).toBe(stockees[1]);
  });

  it('writes back the stored figure of an edit, whatever the form shows', () => {
    const [vue] = appliquerDerives(stock, stockees, { livraisons });
    expect(estDerive(stock, 'compte')).toBe(true);
    expect(estDerive(stock, 'prix')).toBe(false);
    expect(valeursAEcrire(stock, { ...vue, prix: 120 }, ficheStockee(vue))).toMatchObject({ compte: 10, prix: 120, valeur: 1200 });
  });
});
