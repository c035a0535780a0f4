// The shell state's shape and its actions, as types only: the screen registry and the reducer both
// read them, and neither has to import the other's module for it.
import type { Compte } from '../access/comptes';
import type { Invitation } from '../access/invitations';
import type { Conflit } from '../exchange/conflits';
import type { DemandeSauvegarde } from '../exchange/DialogueSauvegarde';
import type { AffichageFormulaire, Theme } from './preferences';
import type { Structure } from '../profile/structure';
import type { EtatClientEquipe } from '../sharing/clientEquipe';
import type { EtatWifi, TentativeCode } from '../sharing/hoteWifi';
import type { DetectionSecondaire } from '../sharing/detection';
import type { SousVue } from '../registres/useVueModule';

export type { SousVue };

export type IdEcran = 'accueil' | 'module' | 'inventaire' | 'parametres' | 'equipe' | 'journal' | 'formation' | 'aide' | 'apropos';

export interface Position {
  ecran: IdEcran;
  moduleId?: string;
}

export type Navigation = { type: 'module'; moduleId: string } | { type: 'ecran'; ecran: IdEcran; reinitialiser?: boolean };

export interface EtatShell {
  pret: boolean;
  estSecondaire: boolean;
  /** What the principal announced to this phone at detection. */
  infoSecondaire: DetectionSecondaire | null;
  /** The phone's sharing client as last reported (token, account, tables, queue). */
  clientEquipe: EtatClientEquipe | null;
  compte: Compte | null;
  comptes: Compte[];
  verrouille: boolean;
  raisonVerrouillage: string;
  structure: Structure;
  ecran: IdEcran;
  moduleId: string;
  historique: Position[];
  sousVue: SousVue;
  formulaireModifie: boolean;
  navigationEnAttente: Navigation | null;
  formation: boolean;
  tiroirModules: boolean;
  tiroirPlus: boolean;
  barreRepliee: boolean;
  comptesFiches: Record<string, number>;
  theme: Theme;
  affichage: AffichageFormulaire;
  /** Synchronisation conflicts waiting for a decision, the first one shown. */
  conflits: Conflit[];
  /** The backup dialog, when open. */
  sauvegarde: DemandeSauvegarde | null;
  /** Last message of a package exchange or a settled conflict, shown on the team screen. */
  messageSynchronisation: string;
  etatWifi: EtatWifi;
  invitations: Invitation[];
  /** The last invitation created during this run, shown on the team screen. */
  invitationCourante: Invitation | null;
  telephoneCollaborateur: string;
  /** Screens that have a component in this build; menus never lead elsewhere. */
  ecransDisponibles: readonly IdEcran[];
  /** Bumped each time a register is opened from a menu, even the one shown: it returns to its list. */
  ouvertureModule: number;
  /** Bumped by every completed navigation so the root runs its side effects once per move. */
  navigation: { numero: number; ouverture: boolean };
}

export type RegleRetour = 'calendrier' | 'navigationEnAttente' | 'sauvegarde' | 'conflits' | 'tiroirs' | 'module';

export type Action =
  | {
      type: 'demarre';
      comptes: Compte[];
      compte: Compte | null;
      verrouille: boolean;
      raison: string;
      structure: Structure | null;
      telephoneCollaborateur?: string;
      invitations: Invitation[] | null;
      etatWifi?: EtatWifi;
      comptesFiches: Record<string, number>;
    }
  | { type: 'demarreSecondaire'; info: DetectionSecondaire; client: EtatClientEquipe }
  | { type: 'clientEquipe'; client: EtatClientEquipe }
  | { type: 'naviguer'; cible: Navigation }
  | { type: 'continuerSaisie' }
  | { type: 'quitterSansEnregistrer' }
  | { type: 'retour'; regle: Exclude<RegleRetour, 'calendrier' | 'module'> }
  | { type: 'retourPrecedent' }
  | { type: 'compteCree'; compte: Compte; structure: Structure }
  | { type: 'sessionOuverte'; compte: Compte }
  | { type: 'verrouiller'; raison: string }
  | { type: 'comptes'; comptes: Compte[] }
  | { type: 'invitations'; invitations: Invitation[]; courante?: Invitation }
  | { type: 'telephoneCollaborateur'; telephone: string }
  | { type: 'etatWifi'; etatWifi: EtatWifi }
  | { type: 'tirageWifi'; sessions?: unknown[]; revision?: number; tentatives?: TentativeCode[] }
  | { type: 'sessionWifiRetiree'; token: string }
  | { type: 'structure'; structure: Structure }
  | { type: 'comptesFiches'; comptesFiches: Record<string, number> }
  | { type: 'theme'; theme: Theme }
  | { type: 'affichage'; affichage: AffichageFormulaire }
  | { type: 'basculerTiroirModules' }
  | { type: 'basculerTiroirPlus' }
  | { type: 'fermerTiroirs' }
  | { type: 'basculerBarreLaterale' }
  | { type: 'sousVue'; sousVue: SousVue }
  | { type: 'formulaireModifie'; modifie: boolean }
  | { type: 'formation'; active: boolean; moduleId?: string }
  | { type: 'sauvegarde'; demande: DemandeSauvegarde | null }
  | { type: 'conflitsAjoutes'; conflits: readonly Conflit[] }
  /** The principal's stored list changed: it is the list to show. */
  | { type: 'conflitsStockes'; conflits: readonly Conflit[] }
  | { type: 'conflitRafraichi'; conflit: Conflit }
  | { type: 'conflitRetire' }
  | { type: 'conflitsReportes' }
  | { type: 'messageSynchronisation'; texte: string };
