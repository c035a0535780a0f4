// The shell state and its reducer: gate, navigation with history, the leave-the-form guard and the
// back step. Pure: side effects (recounts, events, storage) are the root component's.
import { capacitesDuRole, type Compte } from '../access/comptes';
import { ajouterConflits, remplacerPremier, retirerPremier } from '../exchange/conflits';
import { catalogue } from '../engine/catalogue';
import { ECRANS, IDS_ECRANS, peutOuvrir } from './ecrans';
import { DEFAUTS_BUREAU } from './preferences';
import { fusionnerStructure, structureParDefaut } from '../profile/structure';
import { ETAT_WIFI_INITIAL } from '../sharing/hoteWifi';
import type { EtatClientEquipe } from '../sharing/clientEquipe';
import type { Action, EtatShell, IdEcran, Navigation, Position, RegleRetour } from './typesEtat';

export type { Action, EtatShell, Navigation, Position, RegleRetour, SousVue } from './typesEtat';

export const TAILLE_HISTORIQUE = 40;

export function etatInitial(ecransDisponibles: readonly IdEcran[] = IDS_ECRANS): EtatShell {
  return {
    pret: false,
    estSecondaire: false,
    infoSecondaire: null,
    clientEquipe: null,
    compte: null,
    comptes: [],
    verrouille: false,
    raisonVerrouillage: '',
    structure: structureParDefaut(),
    ecran: 'accueil',
    moduleId: catalogue[0].id,
    historique: [],
    sousVue: 'liste',
    formulaireModifie: false,
    navigationEnAttente: null,
    formation: false,
    tiroirModules: false,
    tiroirPlus: false,
    barreRepliee: false,
    comptesFiches: {},
    theme: 'clair',
    affichage: { ...DEFAUTS_BUREAU },
    conflits: [],
    sauvegarde: null,
    messageSynchronisation: '',
    etatWifi: ETAT_WIFI_INITIAL,
    invitations: [],
    invitationCourante: null,
    telephoneCollaborateur: '+242 ',
    ecransDisponibles,
    ouvertureModule: 0,
    navigation: { numero: 0, ouverture: false },
  };
}

export type Porte = 'chargement' | 'rejoindre' | 'assistant' | 'connexion' | 'cadre';

export function porte(e: EtatShell): Porte {
  if (!e.pret) return 'chargement';
  if (e.estSecondaire && !e.compte) return 'rejoindre';
  if (!e.compte) return 'assistant';
  if (!e.estSecondaire && e.verrouille) return 'connexion';
  return 'cadre';
}

export function capacites(e: EtatShell) {
  return capacitesDuRole(e.compte?.role);
}

/** Whether a menu may offer this screen now. */
export function ecranAccessible(e: EtatShell, ecran: IdEcran): boolean {
  return e.ecransDisponibles.includes(ecran) && peutOuvrir(ecran, capacites(e), e.estSecondaire);
}

/** The screen drawn: rights are checked on every draw, so a screen the account may not open shows home. */
export function ecranDessine(e: EtatShell): IdEcran {
  return ecranAccessible(e, e.ecran) ? e.ecran : 'accueil';
}

/** The bottom bar: phones only, screens that allow it, and a module only in its list. */
export function barreInferieureVisible(e: EtatShell): boolean {
  if (!ECRANS[e.ecran].afficherBarreInferieure) return false;
  return e.ecran !== 'module' || e.sousVue === 'liste';
}

function positionCourante(e: EtatShell): Position {
  return e.ecran === 'module' ? { ecran: 'module', moduleId: e.moduleId } : { ecran: e.ecran };
}

export function empiler(historique: readonly Position[], courante: Position, destination: Position): Position[] {
  const meme = courante.ecran === destination.ecran && (courante.moduleId ?? '') === (destination.moduleId ?? '');
  if (meme) return [...historique];
  return [...historique, courante].slice(-TAILLE_HISTORIQUE);
}

const fermerTiroirs = { tiroirModules: false, tiroirPlus: false };

function suivante(e: EtatShell, ouverture: boolean) {
  return { numero: e.navigation.numero + 1, ouverture };
}

/** Runs a navigation without the guard; refusals leave the state unchanged. */
function executer(e: EtatShell, n: Navigation): EtatShell {
  if (n.type === 'module') {
    if (!catalogue.some((m) => m.id === n.moduleId)) return e;
    return {
      ...e,
      ...fermerTiroirs,
      historique: empiler(e.historique, positionCourante(e), { ecran: 'module', moduleId: n.moduleId }),
      formulaireModifie: false,
      sousVue: 'liste',
      moduleId: n.moduleId,
      ecran: 'module',
      ouvertureModule: e.ouvertureModule + 1,
      navigation: suivante(e, true),
    };
  }
  if (!ecranAccessible(e, n.ecran)) return e;
  const vider = n.reinitialiser === true || n.ecran === 'accueil';
  return {
    ...e,
    ...fermerTiroirs,
    historique: vider ? [] : empiler(e.historique, positionCourante(e), { ecran: n.ecran }),
    formulaireModifie: false,
    sousVue: 'liste',
    ecran: n.ecran,
    navigation: suivante(e, true),
  };
}

/** Rules 1 to 6 of the back step: what a back request does first. */
export function regleRetour(e: EtatShell, calendrierOuvert: boolean): RegleRetour {
  if (calendrierOuvert) return 'calendrier';
  if (e.navigationEnAttente) return 'navigationEnAttente';
  if (e.sauvegarde) return 'sauvegarde';
  if (e.conflits.length > 0) return 'conflits';
  if (e.tiroirModules || e.tiroirPlus) return 'tiroirs';
  return 'module';
}

/**
 * Rule 7: the position a back step returns to and the history left, or null when there is none.
 * Positions the current account may not open are dropped on the way.
 */
export function positionPrecedente(e: EtatShell): { position: Position; historique: Position[] } | null {
  const historique = [...e.historique];
  while (historique.length > 0) {
    const position = historique.pop()!;
    if (ecranAccessible(e, position.ecran)) return { position, historique };
  }
  return e.ecran !== 'accueil' ? { position: { ecran: 'accueil' }, historique } : null;
}


/** Records per module in the shared tables of a phone, practice records left out. */
export function comptesDepuisTables(tables: Readonly<Record<string, readonly { est_formation?: unknown }[]>>): Record<string, number> {
  return Object.fromEntries(catalogue.map((m) => [m.id, (tables[m.table] ?? []).filter((f) => f.est_formation !== true).length]));
}

/** The phone's client state mirrored in the shell; another account starts afresh on the home screen. */
function refleterClient(e: EtatShell, c: EtatClientEquipe): EtatShell {
  const compte = c.compte ? (c.compte as unknown as Compte) : null;
  const autre = (compte?.identifiant ?? '') !== (e.compte?.identifiant ?? '');
  const suite: EtatShell = {
    ...e,
    clientEquipe: c,
    compte,
    structure: c.structure ? fusionnerStructure(c.structure) : e.structure,
    comptesFiches: comptesDepuisTables(c.tables),
  };
  if (!autre) return suite;
  return {
    ...suite,
    ...fermerTiroirs,
    ecran: 'accueil',
    historique: [],
    sousVue: 'liste',
    formulaireModifie: false,
    navigationEnAttente: null,
    navigation: suivante(e, true),
  };
}

export function reducteur(e: EtatShell, a: Action): EtatShell {
  switch (a.type) {
    case 'demarre':
      return {
        ...e,
        pret: true,
        comptes: a.comptes,
        compte: a.compte,
        verrouille: a.verrouille,
        raisonVerrouillage: a.raison,
        structure: a.structure ?? e.structure,
        telephoneCollaborateur: a.telephoneCollaborateur ?? e.telephoneCollaborateur,
        invitations: a.invitations ?? e.invitations,
        etatWifi: a.etatWifi ?? e.etatWifi,
        comptesFiches: a.comptesFiches,
      };
    case 'demarreSecondaire':
      return refleterClient({ ...e, pret: true, estSecondaire: true, infoSecondaire: a.info }, a.client);
    case 'clientEquipe':
      return refleterClient(e, a.client);
    case 'naviguer': {
      // The guard: a changed module form holds the move until the user decides.
      if (e.ecran === 'module' && e.formulaireModifie && ECRANS.module.protegerSaisie) {
        return { ...e, ...fermerTiroirs, navigationEnAttente: a.cible };
      }
      return executer(e, a.cible);
    }
    case 'continuerSaisie':
      return { ...e, navigationEnAttente: null };
    case 'quitterSansEnregistrer': {
      const cible = e.navigationEnAttente;
      const sans = { ...e, navigationEnAttente: null, formulaireModifie: false };
      return cible ? executer(sans, cible) : sans;
    }
    case 'retour':
      if (a.regle === 'navigationEnAttente') return { ...e, navigationEnAttente: null };
      if (a.regle === 'sauvegarde') return { ...e, sauvegarde: null };
      if (a.regle === 'conflits') return { ...e, conflits: [] };
      return { ...e, ...fermerTiroirs };
    case 'retourPrecedent': {
      const precedente = positionPrecedente(e);
      if (!precedente) return e;
      const p = precedente.position;
      return {
        ...e,
        historique: precedente.historique,
        moduleId: p.ecran === 'module' && p.moduleId ? p.moduleId : e.moduleId,
        ecran: p.ecran,
        sousVue: 'liste',
        formulaireModifie: false,
        navigation: suivante(e, false),
      };
    }
    case 'compteCree':
      return {
        ...e,
        compte: a.compte,
        comptes: [a.compte],
        structure: a.structure,
        verrouille: false,
        raisonVerrouillage: '',
        ecran: 'accueil',
        historique: [],
        navigation: suivante(e, true),
      };
    case 'sessionOuverte':
      // The same account unlocking finds its screen as it left it, open form included.
      if (e.verrouille && a.compte.id === e.compte?.id) {
        return { ...e, compte: a.compte, verrouille: false, raisonVerrouillage: '' };
      }
      return {
        ...e,
        compte: a.compte,
        // Another account does not inherit the trail of screens the previous one could open.
        historique: a.compte.id === e.compte?.id ? e.historique : [],
        verrouille: false,
        raisonVerrouillage: '',
        ecran: 'accueil',
        sousVue: 'liste',
        formulaireModifie: false,
        navigationEnAttente: null,
        navigation: suivante(e, true),
      };
    case 'verrouiller':
      // The frame stays under the lock as it was (open form included); only the menus close.
      return { ...e, ...fermerTiroirs, verrouille: true, raisonVerrouillage: a.raison };
    case 'comptes':
      return { ...e, comptes: a.comptes };
    case 'invitations':
      return { ...e, invitations: a.invitations, invitationCourante: a.courante ?? e.invitationCourante };
    case 'telephoneCollaborateur':
      return { ...e, telephoneCollaborateur: a.telephone };
    case 'etatWifi':
      return { ...e, etatWifi: a.etatWifi };
    case 'tirageWifi':
      if (!e.etatWifi.actif) return e;
      return {
        ...e,
        etatWifi: {
          ...e.etatWifi,
          sessions: a.sessions ?? e.etatWifi.sessions,
          revision: a.revision ?? e.etatWifi.revision,
          tentatives_code: a.tentatives ?? e.etatWifi.tentatives_code,
        },
      };
    case 'sessionWifiRetiree':
      return {
        ...e,
        etatWifi: { ...e.etatWifi, sessions: e.etatWifi.sessions.filter((x) => (x as { token?: unknown }).token !== a.token) },
      };
    case 'structure':
      return { ...e, structure: a.structure };
    case 'comptesFiches':
      return { ...e, comptesFiches: a.comptesFiches };
    case 'theme':
      return { ...e, theme: a.theme };
    case 'affichage':
      return { ...e, affichage: a.affichage };
    case 'basculerTiroirModules':
      return { ...e, tiroirModules: !e.tiroirModules, tiroirPlus: false };
    case 'basculerTiroirPlus':
      return { ...e, tiroirPlus: !e.tiroirPlus, tiroirModules: false };
    case 'fermerTiroirs':
      return { ...e, ...fermerTiroirs };
    case 'basculerBarreLaterale':
      return { ...e, barreRepliee: !e.barreRepliee };
    case 'sousVue':
      return { ...e, sousVue: a.sousVue, formulaireModifie: a.sousVue === 'formulaire' ? e.formulaireModifie : false };
    case 'formulaireModifie':
      return { ...e, formulaireModifie: a.modifie };
    case 'formation':
      return { ...e, formation: a.active, moduleId: a.moduleId ?? e.moduleId };
    case 'sauvegarde':
      return { ...e, sauvegarde: a.demande };
    case 'conflitsAjoutes':
      return a.conflits.length ? { ...e, conflits: ajouterConflits(e.conflits, a.conflits) } : e;
    case 'conflitsStockes':
      return { ...e, conflits: [...a.conflits] };
    case 'conflitRafraichi':
      return { ...e, conflits: remplacerPremier(e.conflits, a.conflit) };
    case 'conflitRetire':
      return { ...e, conflits: retirerPremier(e.conflits) };
    case 'conflitsReportes':
      return { ...e, conflits: [] };
    case 'messageSynchronisation':
      return { ...e, messageSynchronisation: a.texte };
  }
}
