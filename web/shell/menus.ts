// The three menus (modules drawer, "Plus" drawer, side bar) from one plan: each lists registers and
// screens of the registry with that menu's labels; rights decide what appears.
import { catalogue } from '../engine/catalogue';
import type { Format } from '../platform/appareil';
import { ECRANS, type IdEcran, type Menu } from './ecrans';
import { ecranAccessible, type EtatShell } from './etat';

export type ActionMenu =
  | { type: 'ecran'; ecran: IdEcran; reinitialiser?: boolean }
  | { type: 'module'; moduleId: string }
  | { type: 'theme' }
  | { type: 'verrou' };

export interface EntreeMenu {
  cle: string;
  libelle: string;
  icone: string;
  action: ActionMenu;
  courant: boolean;
  destructif?: boolean;
}

export interface SectionMenu {
  titre: string | null;
  entrees: EntreeMenu[];
}

type Bloc =
  | { type: 'ecrans'; ids: IdEcran[]; reinitialiser?: boolean }
  | { type: 'modules'; de: number }
  | { type: 'theme' }
  | { type: 'verrou'; principal: string };

// Every screen with a menu entry besides home, in the registry's order: a screen added to the
// registry with a `menu` appears under the tools of all three menus.
const OUTILS = (Object.keys(ECRANS) as IdEcran[]).filter((id) => id !== 'accueil' && ECRANS[id].menu);

const PLAN: Record<Menu, { titre: string | null; blocs: Bloc[] }[]> = {
  tiroir: [
    { titre: 'Navigation', blocs: [{ type: 'ecrans', ids: ['accueil'], reinitialiser: true }] },
    { titre: 'Modules métier', blocs: [{ type: 'modules', de: 0 }] },
    { titre: 'Administration & Outils', blocs: [{ type: 'ecrans', ids: OUTILS }] },
    { titre: 'Session & Affichage', blocs: [{ type: 'theme' }, { type: 'verrou', principal: 'Verrouiller la session' }] },
  ],
  plus: [
    { titre: 'Autres modules', blocs: [{ type: 'modules', de: 3 }] },
    {
      titre: 'Administration & Outils',
      blocs: [
        { type: 'ecrans', ids: ['accueil'], reinitialiser: true },
        { type: 'ecrans', ids: OUTILS },
      ],
    },
    { titre: 'Affichage & Session', blocs: [{ type: 'theme' }, { type: 'verrou', principal: 'Verrouiller' }] },
  ],
  laterale: [{ titre: null, blocs: [{ type: 'ecrans', ids: ['accueil'] }, { type: 'modules', de: 0 }, { type: 'ecrans', ids: OUTILS }] }],
};

function entreesBloc(menu: Menu, b: Bloc, e: EtatShell, format: Format): EntreeMenu[] {
  switch (b.type) {
    case 'ecrans':
      return b.ids.flatMap((id) => {
        const libelle = ECRANS[id].menu?.[menu];
        if (!libelle || !ecranAccessible(e, id)) return [];
        const action: ActionMenu = { type: 'ecran', ecran: id, reinitialiser: b.reinitialiser };
        return [{ cle: id, libelle, icone: ECRANS[id].menu!.icone, action, courant: e.ecran === id }];
      });
    case 'modules':
      return catalogue.slice(b.de).map((m) => ({
        cle: m.id,
        libelle: menu === 'laterale' && format === 'tablette' ? m.nomCourt : m.nom,
        icone: m.icone,
        action: { type: 'module', moduleId: m.id },
        courant: e.ecran === 'module' && e.moduleId === m.id,
      }));
    case 'theme':
      return [
        {
          cle: 'theme',
          libelle: e.theme === 'sombre' ? 'Mode clair' : 'Mode sombre',
          icone: e.theme === 'sombre' ? 'soleil' : 'lune',
          action: { type: 'theme' },
          courant: false,
        },
      ];
    case 'verrou':
      return [
        {
          cle: 'verrou',
          libelle: e.estSecondaire ? 'Déconnexion Wi-Fi' : b.principal,
          icone: 'cadenas',
          action: { type: 'verrou' },
          courant: false,
          destructif: true,
        },
      ];
  }
}

export function sectionsMenu(menu: Menu, e: EtatShell, format: Format): SectionMenu[] {
  return PLAN[menu]
    .map((s) => ({ titre: s.titre, entrees: s.blocs.flatMap((b) => entreesBloc(menu, b, e, format)) }))
    .filter((s) => s.entrees.length > 0);
}
