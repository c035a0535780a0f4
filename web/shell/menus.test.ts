import { describe, expect, it } from 'vitest';
import { catalogue } from '../engine/catalogue';
import { sectionsMenu } from './menus';
import { principal } from '../test/shell';

const etat = principal;
const libelles = (...a: Parameters<typeof sectionsMenu>) =>
  sectionsMenu(...a).map((s) => [s.titre, s.entrees.map((e) => e.libelle)]);

describe('menus', () => {
  it('lays out the modules drawer and the "Plus" drawer for the owner', () => {
    expect(libelles('tiroir', etat('proprietaire'), 'telephone')).toEqual([
      ['Navigation', ['Tableau de bord']],
      ['Modules métier', catalogue.map((m) => m.nom)],
      ['Administration & Outils', ['Inventaire', 'Paramètres', 'Équipe & Wi-Fi', 'Journal SHA-256', 'Formation', 'Aide interactive', 'À propos']],
      ['Session & Affichage', ['Mode sombre', 'Verrouiller la session']],
    ]);
    expect(libelles('plus', etat('proprietaire', { theme: 'sombre' }), 'telephone')).toEqual([
      ['Autres modules', [catalogue[3].nom, catalogue[4].nom]],
      ['Administration & Outils', ['Tableau de bord', 'Inventaire', 'Paramètres', 'Équipe & Wi-Fi', 'Audit SHA-256', 'Formation', 'Aide', 'À propos']],
      ['Affichage & Session', ['Mode clair', 'Verrouiller']],
    ]);
  });

  it.each([
    ['gestionnaire', false, ['Accueil', 'Inventaire', 'Audit', 'Formation', 'Aide', 'À propos']],
    ['operateur', false, ['Accueil', 'Formation', 'Aide', 'À propos']],
    ['proprietaire', true, ['Accueil', 'Formation', 'Aide', 'À propos']],
  ])('side bar of a %s (secondary: %s) offers only what it may open', (role, estSecondaire, ecrans) => {
    const [barre] = sectionsMenu('laterale', etat(role, { estSecondaire }), 'tablette');
    const sansModules = barre.entrees.filter((e) => e.action.type !== 'module').map((e) => e.libelle);
    expect(sansModules).toEqual(ecrans);
    // Tablets show the short module names.
    expect(barre.entrees.find((e) => e.cle === 'module1')?.libelle).toBe(catalogue[0].nomCourt);
  });

  it('marks the register shown and names the Wi-Fi sign-out on a secondary device', () => {
    const e = etat('operateur', { estSecondaire: true, ecran: 'module', moduleId: 'module2' });
    const entrees = sectionsMenu('tiroir', e, 'telephone').flatMap((s) => s.entrees);
    expect(entrees.filter((x) => x.courant).map((x) => x.cle)).toEqual(['module2']);
    expect(entrees.at(-1)).toMatchObject({ libelle: 'Déconnexion Wi-Fi', destructif: true });
  });
});
