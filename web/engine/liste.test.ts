import { describe, expect, it } from 'vitest';
import { catalogue, moduleParId } from './catalogue';
import { calculerChamps, calculerIndicateurs, type Valeurs } from './modele';
import {
  basculerTri,
  colonnesTelephone,
  couleurBadge,
  fichesAffichees,
  fichesComptees,
  fichesIndicateurs,
  FiltreListe,
  filtrerFiches,
  libelleCourt,
  normaliser,
  ordreChargement,
  texteEnTete,
  texteRecherche,
  textesRecherche,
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

describe('search text and keystroke filtering', () => {
  // The text folded value by value must equal the whole record's values folded at once.
  it.each([
    ['accents, ligatures and case', { a: 'Côte de BŒUF', b: 'ÆSOP', c: 'Épuisé' }],
    ['numbers, booleans, empty values', { a: 1500, b: -0.5, c: NaN, d: Infinity, e: true, f: null, g: undefined, h: '' }],
    ['nested values and spaces at the ends', { a: ['X', 'É'], b: { toString: () => 'Objet' }, c: '  bord  ', d: ' ' }],
    ['context rules across values', { a: 'ΟΔΟΣ', b: 'ΣΑΣ', c: '\u0301Élan', d: 'İzmir', e: 'K' }],
    ['a value repeated in another record', { a: 'Table 1 — Terrasse', b: 'Grâce', c: 'Payé' }],
  ] as [string, Valeurs][])('%s', (_, fiche) => {
    expect(texteRecherche({ ...fiche })).toBe(normaliser(Object.values(fiche).map((v) => (v == null ? '' : String(v))).join(' ')));
  });

  it("finds a bill by its lines' articles, never by the words of raw data", () => {
    const t = texteRecherche({ id: 'b', lignes: [{ code_produit: 'KPR-ART-004', quantite: 3, prix_unitaire: 1000, designation: 'Bière Castel' }] });
    expect(t).toContain(normaliser('Bière Castel'));
    expect(t).toContain(normaliser('KPR-ART-004'));
    expect(t).not.toContain('object');
  });

  const fiches: Valeurs[] = [
    { id: 'a1', client_nom: 'Grâce Mabiala', statut: 'Payé', montant_total: 1000, reste_a_payer: 0 },
    { id: 'a2', client_nom: 'Gloria', statut: 'Ardoise', montant_total: 2000, reste_a_payer: 500 },
    { id: 'a3', client_nom: 'Tonton Grace', statut: 'Payé', montant_total: 3000, reste_a_payer: 0 },
    { id: 'a4', client_nom: 'Armel', observations: 'grâce à vous', statut: 'Annulé', montant_total: 4000, reste_a_payer: 0 },
    { id: 'a5', client_nom: 'Prisca', statut: 'Ardoise', montant_total: 500, reste_a_payer: 500 },
  ];

  // Typing, deleting and changing the status filter: each step gives what a fresh filter gives.
  it('keeps every step equal to a fresh filter, and gives a repeated query its same result', () => {
    const module = m('module2');
    // Texts known for part of the list only: the others are built on the way.
    const filtre = new FiltreListe(module, fiches, textesRecherche(fiches.slice(2)));
    const etapes: [string, string][] = [
      ['g', TOUS], ['gr', TOUS], ['GRÂ', TOUS], ['grace', TOUS], ['grac', TOUS], ['g', 'Payé'],
      ['gra', 'Payé'], ['gra', TOUS], ['a', 'Ardoise'], ['ar', TOUS], ['a m', TOUS], ['', 'Ardoise'], ['', TOUS], ['zz', TOUS],
    ];
    const horsTotaux = new Set(['a2']);
    const vus = new Map<string, Valeurs[]>();
    for (const [q, statut] of etapes) {
      const r = filtre.filtrer(q, statut);
      expect(ids(r), `${q} / ${statut}`).toEqual(ids(filtrerFiches(module, fiches, q, statut)));
      expect(filtre.indicateurs(r, horsTotaux)).toEqual(calculerIndicateurs(module, fichesIndicateurs(fichesComptees(r, horsTotaux))));
      const cle = `${normaliser(q)}|${statut}`;
      if (vus.has(cle)) expect(r).toBe(vus.get(cle));
      vus.set(cle, r);
    }
    expect(filtre.filtrer('', TOUS)).toBe(fiches);
    // The same result under another set of records out of the totals.
    expect(filtre.indicateurs(fiches, new Set())).toEqual(calculerIndicateurs(module, fichesIndicateurs(fiches)));
  });

  it('orders the loaded records by last write, ties in read order', () => {
    const lus = [
      { id: 'x', modifie_le: '2026-01-02T10:00:00Z' },
      { id: 'y', modifie_le: '2026-03-01T10:00:00Z' },
      { id: 'z', modifie_le: '2026-01-02T10:00:00Z' },
      { id: 'w' },
    ];
    expect(ids(ordreChargement(lus))).toEqual(['y', 'x', 'z', 'w']);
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
