// Whether this page runs on a staff phone served by the sharing server, asked once at boot.
import { hoteCourant } from '../platform/hoteCourant';
import { lireInfoServeur, type Fetch } from './apiEquipe';
import { chaine } from '../json';

export interface DetectionSecondaire {
  estSecondaire: boolean;
  app_nom: string;
  app_version: string;
  structure_nom: string;
  revision: number;
  /** The invitation code of the address, trimmed; empty when none. */
  inviteParam: string;
}

export interface EnvironnementPage {
  adresse: string;
  /** The sharing server marks the page it serves with a `velmor-wifi-host` meta element. */
  marqueur: boolean;
  /** Desktop host bridge or Android shell. */
  pontHote: boolean;
  fetch: Fetch;
}

export function environnementPage(): EnvironnementPage {
  return {
    adresse: window.location.href,
    marqueur: document.querySelector('meta[name="velmor-wifi-host"]') !== null,
    pontHote: hoteCourant().genre !== 'navigateur',
    fetch: (a, i) => window.fetch(a, i),
  };
}


export async function detecterModeSecondaire(env: EnvironnementPage = environnementPage()): Promise<DetectionSecondaire> {
  const url = new URL(env.adresse, 'http://page.invalid/');
  const code = (url.searchParams.get('invite') ?? '').trim();
  const cheminRejoindre = url.pathname.includes('/rejoindre-equipe');
  const resultat = (estSecondaire: boolean): DetectionSecondaire => ({
    estSecondaire,
    app_nom: '',
    app_version: '',
    structure_nom: '',
    revision: 0,
    inviteParam: estSecondaire ? code : '',
  });
  const parAdresse = resultat(cheminRejoindre || code !== '');
  if (env.pontHote && !parAdresse.estSecondaire) return parAdresse;
  if (!env.marqueur && !parAdresse.estSecondaire) return parAdresse;

  const info = await lireInfoServeur(env.fetch);
  if (!info || !info.succes) return parAdresse;
  if (!info.json) return resultat(false);
  if (info.corps?.mode_principal !== true) return parAdresse;
  const c = info.corps;
  return {
    ...resultat(true),
    app_nom: chaine(c.app_nom),
    app_version: chaine(c.app_version),
    structure_nom: chaine(c.structure_nom),
    revision: typeof c.revision === 'number' ? c.revision : 0,
  };
}
