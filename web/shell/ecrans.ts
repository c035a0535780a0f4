// Screen registry: one fixed descriptor per screen identifier.
import type { Capacites } from '../access/comptes';

export type IdEcran = 'accueil' | 'module' | 'parametres' | 'equipe' | 'journal' | 'formation' | 'aide' | 'apropos';

export interface DescripteurEcran {
  titreDefaut: string;
  afficherBarreContextuelle: boolean;
  afficherBarreInferieure: boolean;
  afficherBoutonAccueil: boolean;
  /** Only the module form holds unsaved input. */
  protegerSaisie: boolean;
  /** Capability required; such screens are never offered on a secondary device. */
  capacite?: keyof Capacites;
}

export const ECRANS: Readonly<Record<IdEcran, DescripteurEcran>> = {
  accueil: { titreDefaut: 'Tableau de bord', afficherBarreContextuelle: false, afficherBarreInferieure: true, afficherBoutonAccueil: false, protegerSaisie: false },
  module: { titreDefaut: 'Module métier', afficherBarreContextuelle: false, afficherBarreInferieure: true, afficherBoutonAccueil: true, protegerSaisie: true },
  parametres: { titreDefaut: 'Paramètres', afficherBarreContextuelle: true, afficherBarreInferieure: false, afficherBoutonAccueil: true, protegerSaisie: false, capacite: 'peutGererParametres' },
  equipe: { titreDefaut: 'Équipe & Wi-Fi local', afficherBarreContextuelle: true, afficherBarreInferieure: false, afficherBoutonAccueil: true, protegerSaisie: false, capacite: 'peutGererEquipe' },
  journal: { titreDefaut: "Journal d'audit SHA-256", afficherBarreContextuelle: true, afficherBarreInferieure: false, afficherBoutonAccueil: true, protegerSaisie: false, capacite: 'peutVoirAudit' },
  formation: { titreDefaut: 'Formation hors ligne', afficherBarreContextuelle: true, afficherBarreInferieure: false, afficherBoutonAccueil: true, protegerSaisie: false },
  aide: { titreDefaut: 'Aide interactive', afficherBarreContextuelle: true, afficherBarreInferieure: false, afficherBoutonAccueil: true, protegerSaisie: false },
  apropos: { titreDefaut: 'À propos', afficherBarreContextuelle: true, afficherBarreInferieure: false, afficherBoutonAccueil: true, protegerSaisie: false },
};

export function peutOuvrir(ecran: IdEcran, capacites: Capacites, estSecondaire: boolean): boolean {
  const c = ECRANS[ecran].capacite;
  if (!c) return true;
  return !estSecondaire && capacites[c];
}
