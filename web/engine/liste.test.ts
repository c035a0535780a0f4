import { describe, expect, it } from 'vitest';
import { calculerChamps, calculerIndicateurs, catalogue, moduleParId, type Valeurs } from './catalogue';
import {
  basculerTri,
  colonnesTelephone,
  couleurBadge,
  fichesAffichees,
  fichesIndicateurs,
  libelleCourt,
  normaliser,
  texteEnTete,
  totauxColonnes,
  TOUS,
} from './liste';

const m = (id: string) => moduleParId(id)!;
const exemples = (id: string): Valeurs[] =>
  m(id).exemples.map((e, i) => ({
    ...calculerChamps(m(id), e), id: `ex-${id}-${i + 1}`, est_exemple: true, est_formation: false,
  }));
const etat = (o: Partial<Parameters<typeof fichesAffichees>[2]> = {}) => ({
  recherche: '', filtreStatut: TOUS, triColonne: null, triSens: 'asc' as const, ...o,
});
const ids = (f: Valeurs[]) => f.map((x) => x.id);

describe('search', () => {
  it.each([
    ['  ÉPUISÉ ', 'epuise'],
    ['Côte de Bœuf', 'cote de boeuf'],
    ['ÆSOP cafés', 'aesop cafes'],
  ])('normalises %j', (t, n) => expect(normaliser(t)).toBe(n));

  const fiches: Valeurs[] = [
    { id: 'r1', designation: 'Côte de bœuf', statut: 'Épuisé', prix_unitaire: 1500 },
    { id: 'r2', designation: 'Jus de bissap', statut: 'Disponible', prix_unitaire: 500 },
    ...exemples('module1'),
  ];

  it.each([
    ['epuise', ['r1']],
    ['boeuf', ['r1']],
    ['BŒUF', ['r1']],
    ['ex-module1', ['ex-module1-1', 'ex-module1-2', 'ex-module1-3', 'ex-module1-4']],
    ['ex-module1-3', ['ex-module1-3']],
    ['1500', ['r1']],
    ['', ['r1', 'r2', 'ex-module1-1', 'ex-module1-2', 'ex-module1-3', 'ex-module1-4']],
    ['introuvable', []],
  ])('searching %j', (q, attendus) => {
    expect(ids(fichesAffichees(m('module1'), fiches, etat({ recherche: q })))).toEqual(attendus);
  });
});

describe('sorting', () => {
  const bills: Valeurs[] = [
    { id: 'a', date_vente: '28/11/2026', client_nom: 'éric', montant_total: 900 },
    { id: 'b', date_vente: '09/12/2026', client_nom: 'Zoé', montant_total: 10000 },
    { id: 'c', date_vente: '28/11/2026', client_nom: 'Emile', montant_total: '' },
    { id: 'd', date_vente: '01/01/2027', client_nom: 'fanta', montant_total: 15 },
  ];
  it.each([
    ['date_vente', 'asc', ['a', 'c', 'b', 'd']],
    ['date_vente', 'desc', ['d', 'b', 'a', 'c']],
    ['montant_total', 'asc', ['c', 'd', 'a', 'b']],
    ['client_nom', 'asc', ['c', 'a', 'd', 'b']],
  ] as const)('by %s %s (stable)', (col, sens, attendus) => {
    expect(ids(fichesAffichees(m('module2'), bills, etat({ triColonne: col, triSens: sens })))).toEqual(attendus);
  });

  it('flips the direction on the current column, starts ascending on another', () => {
    expect(basculerTri('date_vente', 'desc', 'date_vente')).toEqual({ triColonne: 'date_vente', triSens: 'asc' });
    expect(basculerTri('date_vente', 'asc', 'client_nom')).toEqual({ triColonne: 'client_nom', triSens: 'asc' });
  });
});

describe('indicators and header', () => {
  it('uses the shown records: a "Payé" filter counts only paid bills', () => {
    const reels = exemples('module2').map((f) => ({ ...f, est_exemple: false }));
    const montres = fichesAffichees(m('module2'), reels, etat({ filtreStatut: 'Payé' }));
    expect(calculerIndicateurs(m('module2'), fichesIndicateurs(montres))).toEqual([25500, 0, 2, 2]);
  });

  it('leaves samples out when a real record is shown, but counts them in the header', () => {
    const reel = calculerChamps(m('module2'), { id: 'r', quantite: 1, prix_unitaire: 2000, montant_verse: 500, statut: 'Ardoise' });
    const montres = [reel, ...exemples('module2')];
    expect(calculerIndicateurs(m('module2'), fichesIndicateurs(montres))).toEqual([2000, 1500, 0, 1]);
    expect(texteEnTete(montres, true)).toBe('4 éléments');
  });

  it('shows the samples\' own figures when only samples are shown', () => {
    const montres = exemples('module2');
    expect(calculerIndicateurs(m('module2'), fichesIndicateurs(montres))).toEqual([37500, 5000, 2, 3]);
    expect(texteEnTete(montres, false)).toBe('3 éléments (exemples) · Lecture seule');
  });

  it.each([
    [0, '0 élément'],
    [1, '1 élément'],
    [2, '2 éléments'],
  ])('counts %i shown record(s)', (n, t) => {
    expect(texteEnTete(Array.from({ length: n }, (_, i) => ({ id: String(i) })), true)).toBe(t);
  });

  it.each([
    ['Payé', 'vert'], ['En service', 'vert'], ['Validé', 'vert'],
    ['Stock bas', 'orange'], ['Ardoise en cours', 'orange'], ['En cours', 'orange'],
    ['Annulé', 'rouge'], ['Archivé', 'gris'], ['Disponible', ''], ['Épuisé', ''],
  ])('badge of %s is %j', (s, c) => expect(couleurBadge(s)).toBe(c));
});

describe('phone table', () => {
  it.each([
    ['module1', 'Code article, Plat, Prix', 'gauche, gauche, droite'],
    ['module2', 'Réf., Date, Total', 'gauche, centre, droite'],
    ['module3', 'Code habitué, Nom / Surnom, Total', 'gauche, gauche, droite'],
    ['module4', 'Réf., Date, Total achat', 'gauche, centre, droite'],
    ['module5', 'Réf. caisse, Montant, Statut', 'gauche, droite, centre'],
  ])('%s shows %s', (id, titres, alignements) => {
    const c = colonnesTelephone(m(id));
    expect(c.map((x) => x.titre).join(', ')).toBe(titres);
    expect(c.map((x) => x.alignement).join(', ')).toBe(alignements);
  });

  it.each([
    ['Numéro de dossier', 'Réf.'],
    ['Statut appro (détail)', 'Statut'],
    ['Dateur', 'Dateur'],
    ['Désignation complète', 'Désignation'],
    ['Abc défghijklmnop', 'Abc défghijk'],
  ])('short heading of %j is %j', (l, c) => expect(libelleCourt(l)).toBe(c));

  it('totals the money columns of the shown bills', () => {
    const cols = colonnesTelephone(m('module2'));
    const fiches = [...exemples('module2'), { id: 'x', montant_total: 'abc' }];
    expect(totauxColonnes(cols, fiches)).toEqual({ montant_total: 37500 });
    expect(catalogue.every((mod) => colonnesTelephone(mod).length === 3)).toBe(true);
  });
});
