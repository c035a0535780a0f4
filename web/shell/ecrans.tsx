// Screen registry: every screen once, with its title, frame flags, the capability it needs, its
// menu labels and how it is drawn. Navigation, back steps, menus and drawing all read it.
import type { Attente } from '../sharing/attente';
import type { ReactNode } from 'react';
import { capacitesDuRole, type Capacites, type Compte } from '../access/comptes';
import { EcranEquipe } from '../access/EcranEquipe';
import { CommandesSynchronisation } from '../exchange/CommandesSynchronisation';
import { AvisAdressePartage, CartePartage } from '../sharing/PanneauPartage';
import { MutationsRefusees } from '../sharing/MutationsRefusees';
import type { PartagePrincipal } from './usePartagePrincipal';
import { catalogue, moduleParId } from '../engine/catalogue';
import { EcranModule } from '../registres/EcranModule';
import type { CheminEcriture } from '../engine/ecriture';
import { EcranJournal } from './EcranJournal';
import { EcranAide } from './aide/EcranAide';
import { EcranAPropos } from './aide/EcranAPropos';
import { EcranFormation } from './formation/EcranFormation';
import { Accueil } from './Accueil';
import { EcranParametres } from './EcranParametres';
import { controlesRegistre } from '../encaissement/controles';
import { coupureDe } from '../rapports/soirees';
import { SoireeAccueil } from '../rapports/SoireeAccueil';
import { EcranInventaire } from '../rapports/EcranInventaire';
import type { Action, EtatShell, IdEcran } from './typesEtat';
import type { AffichageFormulaire } from './preferences';
import type { Structure } from '../profile/structure';

export type { IdEcran };

export type Menu = 'tiroir' | 'plus' | 'laterale';

/** What a screen may use from the shell. */
export interface ContexteEcran {
  etat: EtatShell;
  compte: Compte;
  telephone: boolean;
  envoyer: (a: Action) => void;
  ouvrirModule: (moduleId: string) => void;
  ouvrirEcran: (ecran: IdEcran, reinitialiser?: boolean) => void;
  recompter: () => Promise<void>;
  changerAffichage: (a: AffichageFormulaire) => void;
  affichageParDefaut: () => void;
  enregistrerStructure: (s: Structure) => Promise<void>;
  chargerExemples: () => Promise<void>;
  /** The principal's sharing: start, stop, revoke, and one cycle after a change made here. */
  partage: PartagePrincipal;
  /** A phone's write path outside practice mode: the sharing client over the shared tables. */
  cheminTelephone?: CheminEcriture;
  /** The window's records waiting for a choice (stored conflicts, changes set aside). */
  attente?: Attente;
}

export interface DescripteurEcran {
  titreDefaut: string;
  afficherBarreContextuelle: boolean;
  afficherBarreInferieure: boolean;
  afficherBoutonAccueil: boolean;
  /** Only the module form holds unsaved input. */
  protegerSaisie: boolean;
  /** Capability required; such screens are never offered on a secondary device. */
  capacite?: keyof Capacites;
  /** Icon and label in each menu that lists the screen. */
  menu?: { icone: string } & Partial<Record<Menu, string>>;
  /** Absent while the screen is not built: menus never lead there. */
  dessiner?: (c: ContexteEcran) => ReactNode;
}

const cadre = { afficherBarreContextuelle: true, afficherBarreInferieure: false, afficherBoutonAccueil: true, protegerSaisie: false };

export const ECRANS: Readonly<Record<IdEcran, DescripteurEcran>> = {
  accueil: {
    titreDefaut: 'Tableau de bord',
    afficherBarreContextuelle: false,
    afficherBarreInferieure: true,
    afficherBoutonAccueil: false,
    protegerSaisie: false,
    menu: { icone: 'accueil', tiroir: 'Tableau de bord', plus: 'Tableau de bord', laterale: 'Accueil' },
    dessiner: (c) => (
      <Accueil
        compte={c.compte}
        structure={c.etat.structure}
        comptesFiches={c.etat.comptesFiches}
        telephone={c.telephone}
        estSecondaire={c.etat.estSecondaire}
        connecte={c.etat.clientEquipe?.connecte}
        peutEcrire={capacitesDuRole(c.compte.role).peutEcrire}
        aideDisponible={ecranConstruit('aide')}
        onOuvrirModule={c.ouvrirModule}
        onOuvrirAide={() => c.ouvrirEcran('aide')}
        onChargerExemples={c.chargerExemples}
        avisPartage={c.etat.estSecondaire ? undefined : <AvisAdressePartage etat={c.etat.etatWifi} />}
        soiree={
          <SoireeAccueil
            // A phone reads the shared tables, as its record counts do.
            tables={c.etat.estSecondaire ? (c.etat.clientEquipe?.tables ?? {}) : undefined}
            nonSynchronisees={c.etat.estSecondaire ? c.etat.clientEquipe?.nonSynchronisees : c.attente?.fiches}
            rafraichir={c.etat.comptesFiches}
            structure={c.etat.structure}
            peutCloturer={!c.etat.estSecondaire && capacitesDuRole(c.compte.role).peutVoirAudit}
            // A waiter's phone shows her own hand-over; the owner and managers see everyone's.
            serveuse={
              c.etat.estSecondaire && !capacitesDuRole(c.compte.role).peutVoirAudit ? [c.compte.nom_complet, c.compte.identifiant] : undefined
            }
            onOuvrirModule={c.ouvrirModule}
          />
        }
      />
    ),
  },
  module: {
    titreDefaut: 'Module métier',
    afficherBarreContextuelle: false,
    afficherBarreInferieure: true,
    afficherBoutonAccueil: true,
    protegerSaisie: true,
    dessiner: (c) => (
      <EcranModule
        module={moduleParId(c.etat.moduleId) ?? catalogue[0]}
        identifiant={c.compte.identifiant}
        auteur={c.compte.nom_complet || c.compte.identifiant}
        role={c.compte.role}
        devise={c.etat.structure.devise}
        structure={c.etat.structure}
        formation={c.etat.formation}
        ouverture={c.etat.ouvertureModule}
        chemin={c.etat.formation ? undefined : c.cheminTelephone}
        attente={c.etat.estSecondaire ? undefined : c.attente?.fiches}
        controles={controlesRegistre(moduleParId(c.etat.moduleId) ?? catalogue[0], c.etat.structure.devise, coupureDe(c.etat.structure))}
        onDirtyChange={(modifie) => c.envoyer({ type: 'formulaireModifie', modifie })}
        onSousVueChange={(sousVue) => c.envoyer({ type: 'sousVue', sousVue })}
        onFormationDemandee={(moduleId) => c.envoyer({ type: 'formation', active: true, moduleId })}
        onDonneesChangees={() => {
          void c.recompter().catch(() => undefined);
          c.partage.synchroniser();
        }}
      />
    ),
  },
  inventaire: {
    titreDefaut: 'Inventaire',
    ...cadre,
    // The owner and managers count on the window, where the store is.
    capacite: 'peutVoirAudit',
    menu: { icone: 'inventaire', tiroir: 'Inventaire', plus: 'Inventaire', laterale: 'Inventaire' },
    dessiner: (c) => (
      <EcranInventaire
        identifiant={c.compte.identifiant}
        formation={c.etat.formation}
        structure={c.etat.structure}
        onEnregistre={() => {
          void c.recompter().catch(() => undefined);
          c.partage.synchroniser();
        }}
      />
    ),
  },
  parametres: {
    titreDefaut: 'Paramètres',
    ...cadre,
    capacite: 'peutGererParametres',
    menu: { icone: 'parametres', tiroir: 'Paramètres', plus: 'Paramètres' },
    dessiner: (c) => (
      <EcranParametres
        structure={c.etat.structure}
        onEnregistrerStructure={c.enregistrerStructure}
        telephone={c.telephone}
        affichage={c.etat.affichage}
        onAffichage={c.changerAffichage}
        onAffichageParDefaut={c.affichageParDefaut}
        identifiant={c.compte.identifiant}
        onDonneesChangees={c.recompter}
      />
    ),
  },
  equipe: {
    titreDefaut: 'Équipe & Wi-Fi local',
    ...cadre,
    capacite: 'peutGererEquipe',
    menu: { icone: 'equipe', tiroir: 'Équipe & Wi-Fi', plus: 'Équipe & Wi-Fi', laterale: 'Équipe' },
    dessiner: (c) => (
      <EcranEquipe
        compte={c.compte}
        comptes={c.etat.comptes}
        invitations={c.etat.invitations}
        invitationCourante={c.etat.invitationCourante}
        telephoneInitial={c.etat.telephoneCollaborateur}
        urlServeur={c.etat.etatWifi.actif && c.etat.etatWifi.url_base ? c.etat.etatWifi.url_base : null}
        onComptes={(comptes) => c.envoyer({ type: 'comptes', comptes })}
        onInvitations={(invitations, courante) => c.envoyer({ type: 'invitations', invitations, courante })}
        onTelephone={(telephone) => c.envoyer({ type: 'telephoneCollaborateur', telephone })}
        synchronisation={
          <CommandesSynchronisation
            utilisateur={c.compte.identifiant}
            message={c.etat.messageSynchronisation}
            onMessage={(texte) => c.envoyer({ type: 'messageSynchronisation', texte })}
            onDonneesChangees={c.recompter}
          />
        }
        onEquipeModifiee={c.partage.synchroniser}
        partage={(signaler) => (
          <>
            <CartePartage etat={c.etat.etatWifi} onBasculer={c.partage.basculer} onRevoquer={c.partage.revoquer} signaler={signaler} />
            <MutationsRefusees actualiser={c.etat.etatWifi} utilisateur={c.compte?.identifiant ?? ''} />
          </>
        )}
      />
    ),
  },
  journal: {
    titreDefaut: "Journal d'audit SHA-256",
    ...cadre,
    capacite: 'peutVoirAudit',
    menu: { icone: 'audit', tiroir: 'Journal SHA-256', plus: 'Audit SHA-256', laterale: 'Audit' },
    dessiner: () => <EcranJournal />,
  },
  formation: {
    titreDefaut: 'Formation hors ligne',
    ...cadre,
    menu: { icone: 'formation', tiroir: 'Formation', plus: 'Formation', laterale: 'Formation' },
    dessiner: (c) => (
      <EcranFormation
        apprenant={c.compte.nom_complet}
        onEntrainer={(moduleId) => {
          c.envoyer({ type: 'formation', active: true, moduleId });
          c.ouvrirModule(moduleId);
        }}
      />
    ),
  },
  aide: {
    titreDefaut: 'Aide interactive',
    ...cadre,
    menu: { icone: 'aide', tiroir: 'Aide interactive', plus: 'Aide', laterale: 'Aide' },
    dessiner: (c) => <EcranAide onOuvrirModule={c.ouvrirModule} onOuvrirFormation={() => c.ouvrirEcran('formation')} />,
  },
  apropos: {
    titreDefaut: 'À propos',
    ...cadre,
    menu: { icone: 'apropos', tiroir: 'À propos', plus: 'À propos', laterale: 'À propos' },
    dessiner: () => <EcranAPropos />,
  },
};

export const IDS_ECRANS = Object.keys(ECRANS) as IdEcran[];

export function ecranConstruit(ecran: IdEcran): boolean {
  return ECRANS[ecran].dessiner !== undefined;
}

/** Screens this build can draw. */
export const ECRANS_CONSTRUITS: readonly IdEcran[] = IDS_ECRANS.filter(ecranConstruit);

export function peutOuvrir(ecran: IdEcran, capacites: Capacites, estSecondaire: boolean): boolean {
  const c = ECRANS[ecran].capacite;
  if (!c) return true;
  return !estSecondaire && capacites[c];
}
