import { describe, expect, it } from 'vitest';
import type { IdEcran } from './ecrans';
import {
  barreInferieureVisible,
  ecranAccessible,
  ecranDessine,
  porte,
  reducteur,
  regleRetour,
  TAILLE_HISTORIQUE,
  type Action,
  type EtatShell,
} from './etat';
import type { Conflit } from '../exchange/conflits';
import type { DemandeSauvegarde } from '../exchange/DialogueSauvegarde';
import { compteTest, principal } from '../test/shell';

const compte = compteTest;

const suite = (e: EtatShell, ...actions: Action[]) => actions.reduce(reducteur, e);
const module = (moduleId: string): Action => ({ type: 'naviguer', cible: { type: 'module', moduleId } });
const ecran = (id: IdEcran, reinitialiser?: boolean): Action => ({ type: 'naviguer', cible: { type: 'ecran', ecran: id, reinitialiser } });

describe('gate', () => {
  it.each([
    ['loading', { pret: false }, 'chargement'],
    ['secondary without account', { estSecondaire: true, compte: null }, 'rejoindre'],
    ['principal without account', { compte: null }, 'assistant'],
    ['principal locked', { verrouille: true }, 'connexion'],
    ['unlocked', {}, 'cadre'],
  ] as const)('%s → %s', (_cas, extra, attendu) => {
    expect(porte(principal('proprietaire', extra as Partial<EtatShell>))).toBe(attendu);
  });
});

describe('navigation history', () => {
  it('does not grow when the same module is opened twice', () => {
    const e = suite(principal(), module('module2'), module('module2'));
    expect(e.historique).toEqual([{ ecran: 'accueil' }]);
    expect(e).toMatchObject({ ecran: 'module', moduleId: 'module2', sousVue: 'liste' });
  });

  it('is emptied by going home from any menu, and by the reset flag', () => {
    const loin = suite(principal(), module('module1'), module('module2'), ecran('parametres'));
    expect(loin.historique).toHaveLength(3);
    expect(reducteur(loin, ecran('accueil')).historique).toEqual([]);
    expect(reducteur(loin, ecran('journal', true))).toMatchObject({ ecran: 'journal', historique: [] });
  });

  it(`keeps the last ${TAILLE_HISTORIQUE} positions`, () => {
    let e = principal();
    for (let i = 0; i < 41; i++) e = reducteur(e, module(i % 2 ? 'module1' : 'module2'));
    expect(e.historique).toHaveLength(TAILLE_HISTORIQUE);
    // The 41st push dropped the home position that started the trail.
    expect(e.historique[0]).toEqual({ ecran: 'module', moduleId: 'module2' });
  });

  it('counts every opening of a register, the one already shown included', () => {
    const e = suite(principal(), module('module2'), { type: 'sousVue', sousVue: 'formulaire' }, module('module2'));
    expect(e).toMatchObject({ ouvertureModule: 2, sousVue: 'liste', historique: [{ ecran: 'accueil' }] });
  });

  it('closes both drawers and bumps the navigation number', () => {
    const e = suite(principal(), { type: 'basculerTiroirModules' }, module('module3'));
    expect(e).toMatchObject({ tiroirModules: false, tiroirPlus: false, navigation: { numero: 1, ouverture: true } });
  });
});

describe('who may open what', () => {
  const ecrans: IdEcran[] = ['parametres', 'equipe', 'journal'];
  it.each([
    ['proprietaire', false, [true, true, true]],
    ['gestionnaire', false, [false, false, true]],
    ['operateur', false, [false, false, false]],
    ['lecteur', false, [false, false, false]],
    ['proprietaire', true, [false, false, false]],
  ])('%s (secondary: %s)', (role, estSecondaire, attendu) => {
    const e = principal(role, { estSecondaire });
    expect(ecrans.map((x) => ecranAccessible(e, x))).toEqual(attendu);
    // A refused request changes nothing.
    for (const [i, x] of ecrans.entries()) if (!attendu[i]) expect(reducteur(e, ecran(x))).toBe(e);
  });

  it('never opens a screen this build does not have', () => {
    const e = { ...principal(), ecransDisponibles: ['accueil', 'module'] as IdEcran[] };
    expect(reducteur(e, ecran('aide'))).toBe(e);
  });
});

describe('leave-the-form guard', () => {
  const sale = suite(principal(), module('module1'), { type: 'sousVue', sousVue: 'formulaire' }, { type: 'formulaireModifie', modifie: true }, { type: 'basculerTiroirPlus' });

  it('holds a menu move while the module form is changed', () => {
    const e = reducteur(sale, ecran('parametres'));
    expect(e).toMatchObject({ ecran: 'module', navigationEnAttente: { type: 'ecran', ecran: 'parametres' }, tiroirPlus: false, formulaireModifie: true });
    expect(reducteur(e, { type: 'continuerSaisie' })).toMatchObject({ ecran: 'module', sousVue: 'formulaire', formulaireModifie: true, navigationEnAttente: null });
    expect(reducteur(e, { type: 'quitterSansEnregistrer' })).toMatchObject({ ecran: 'parametres', formulaireModifie: false, navigationEnAttente: null });
  });

  it('lets moves through when the form is unchanged', () => {
    expect(reducteur({ ...sale, formulaireModifie: false }, module('module4'))).toMatchObject({ moduleId: 'module4', navigationEnAttente: null });
  });
});

describe('back step', () => {
  const conflit: Conflit = { table: 'carte_boissons', id: 'f1', local: {}, distant: {}, source: 'paquet' };
  const sauvegarde: DemandeSauvegarde = { mode: 'export', annoncer: () => undefined };

  it.each([
    ['calendar', {}, true, 'calendrier'],
    ['pending move', { navigationEnAttente: { type: 'module', moduleId: 'module2' }, sauvegarde }, false, 'navigationEnAttente'],
    ['backup dialog', { sauvegarde, conflits: [conflit] }, false, 'sauvegarde'],
    ['conflicts', { conflits: [conflit], tiroirModules: true }, false, 'conflits'],
    ['drawer', { tiroirPlus: true }, false, 'tiroirs'],
    ['nothing floating', {}, false, 'module'],
  ] as const)('%s comes first', (_cas, extra, calendrier, regle) => {
    expect(regleRetour(principal('proprietaire', extra as Partial<EtatShell>), calendrier)).toBe(regle);
  });

  it('with a drawer open only closes the drawer', () => {
    const e = suite(principal(), module('module2'), { type: 'basculerTiroirModules' });
    expect(reducteur(e, { type: 'retour', regle: 'tiroirs' })).toMatchObject({ ecran: 'module', tiroirModules: false, historique: e.historique });
  });

  it('walks the history back, then home, then nothing', () => {
    let e = suite(principal(), module('module2'), ecran('parametres'));
    e = reducteur(e, { type: 'retourPrecedent' });
    expect(e).toMatchObject({ ecran: 'module', moduleId: 'module2', historique: [{ ecran: 'accueil' }] });
    e = reducteur(e, { type: 'retourPrecedent' });
    expect(e).toMatchObject({ ecran: 'accueil', historique: [] });
    expect(reducteur(e, { type: 'retourPrecedent' })).toBe(e);
    const sansHistorique = reducteur(principal(), ecran('journal', true));
    expect(reducteur(sansHistorique, { type: 'retourPrecedent' })).toMatchObject({ ecran: 'accueil' });
  });
});

describe('session changes', () => {
  it('locking closes the open menus; the same account unlocking finds its screen and open form as they were', () => {
    const e = suite(principal(), module('module2'), { type: 'sousVue', sousVue: 'formulaire' }, { type: 'formulaireModifie', modifie: true }, { type: 'basculerTiroirModules' });
    const verrouille = reducteur(e, { type: 'verrouiller', raison: 'Session verrouillée manuellement.' });
    expect(verrouille).toMatchObject({ verrouille: true, tiroirModules: false, raisonVerrouillage: 'Session verrouillée manuellement.' });
    expect(porte(verrouille)).toBe('connexion');
    const ouvert = reducteur(verrouille, { type: 'sessionOuverte', compte: compte('gestionnaire') });
    expect(ouvert).toMatchObject({ verrouille: false, raisonVerrouillage: '', ecran: 'module', moduleId: 'module2', sousVue: 'formulaire', formulaireModifie: true, historique: e.historique });
  });

  it("rights follow the account: another account starts with no history and cannot step back into the owner's screens", () => {
    const proprio = suite(principal(), ecran('parametres'), module('module2'), ecran('journal'));
    const verrouille = reducteur(proprio, { type: 'verrouiller', raison: '' });
    const operateur = { ...compte('operateur'), id: 'y' };
    const ouvert = reducteur(verrouille, { type: 'sessionOuverte', compte: operateur });
    expect(ouvert.historique).toEqual([]);
    // Even with an old trail left in place, a back step skips what the account may not open.
    const avecTrail = { ...ouvert, ecran: 'module' as const, historique: [{ ecran: 'accueil' as const }, { ecran: 'module' as const, moduleId: 'module2' }, { ecran: 'parametres' as const }, { ecran: 'journal' as const }] };
    expect(reducteur(avecTrail, { type: 'retourPrecedent' })).toMatchObject({ ecran: 'module', moduleId: 'module2', historique: [{ ecran: 'accueil' }] });
    expect(reducteur({ ...avecTrail, historique: [{ ecran: 'accueil' }, { ecran: 'parametres' }, { ecran: 'journal' }] }, { type: 'retourPrecedent' })).toMatchObject({
      ecran: 'accueil',
      historique: [],
    });
    // And a screen it may not open is never drawn.
    expect(ecranDessine({ ...ouvert, ecran: 'parametres' })).toBe('accueil');
    expect(ecranDessine({ ...ouvert, ecran: 'module' })).toBe('module');
  });
});

it.each([
  ['accueil', 'liste', true],
  ['module', 'liste', true],
  ['module', 'formulaire', false],
  ['module', 'fiche', false],
  ['parametres', 'liste', false],
] as const)('bottom bar on %s/%s: %s', (id, sousVue, visible) => {
  expect(barreInferieureVisible(principal('proprietaire', { ecran: id, sousVue }))).toBe(visible);
});
