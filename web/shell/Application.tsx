// Root component: boot, gate, shell state, navigation side effects, locking and preferences.
import { useCallback, useEffect, useReducer, useRef, useState } from 'react';
import { APPLICATION } from '../application';
import { creerCompteProprietaire, lireComptes, type Compte } from '../access/comptes';
import { EcranConnexion } from '../access/EcranConnexion';
import { ecrireCleSession, effacerCleSession, RAISON_ARRIERE_PLAN, RAISON_INACTIVITE, RAISON_MANUELLE } from '../access/session';
import { demarrerSurveillance, SEUIL_PRINCIPAL_MS } from '../access/surveillance';
import { texteErreur } from '../texte';
import { compterFiches } from '../store/base';
import { genererExemples } from '../store/fiches';
import { Assistant } from './Assistant';
import { Cadre, type OperationsCadre } from './Cadre';
import { demarrerPrincipal } from './demarrage';
import { DialogueQuitter } from './DialogueQuitter';
import { ECRANS, ECRANS_CONSTRUITS, type ContexteEcran } from './ecrans';
import { ecranDessine, etatInitial, porte, reducteur, regleRetour, type EtatShell } from './etat';
import { appliquerAffichage, appliquerTheme, defautsAffichage, lireAffichage, lireTheme, type AffichageFormulaire, type Theme } from './preferences';
import { enregistrerStructure } from './profil';
import { EVENEMENT_RETOUR, EVENEMENT_RETOUR_CALENDRIER, EVENEMENT_RETOUR_MODULE } from './retour';
import type { Structure } from './structure';
import { useAppareil, useClavier } from './useAppareil';

function EnteteSimple() {
  return (
    <header className="velmor-entete velmor-no-print">
      <div className="velmor-entete-gauche">
        <img className="velmor-entete-logo" src="./favicon.svg" alt="" width={28} height={28} />
        <span className="velmor-entete-titre">{APPLICATION.nom}</span>
      </div>
    </header>
  );
}

export function Application() {
  const appareil = useAppareil();
  useClavier();
  const [etat, envoyer] = useReducer(reducteur, undefined, () => {
    const e = etatInitial(ECRANS_CONSTRUITS);
    return { ...e, theme: lireTheme(), affichage: lireAffichage(appareil.telephone) };
  });
  const [erreurDemarrage, setErreurDemarrage] = useState('');
  const refEtat = useRef<EtatShell>(etat);
  refEtat.current = etat;
  const refTelephone = useRef(appareil.telephone);
  refTelephone.current = appareil.telephone;

  /** Whose preferences apply: the unlocked account, else the device. */
  const identifiantPrefs = etat.compte && !etat.verrouille ? etat.compte.identifiant : null;
  const refIdentifiant = useRef(identifiantPrefs);
  refIdentifiant.current = identifiantPrefs;

  const recompter = useCallback(async () => {
    envoyer({ type: 'comptesFiches', comptesFiches: await compterFiches() });
  }, []);

  // Boot, once.
  useEffect(() => {
    let annule = false;
    demarrerPrincipal().then(
      (r) => {
        if (annule) return;
        if (r.compte && !r.verrouille) {
          const ident = r.compte.identifiant;
          envoyer({ type: 'theme', theme: lireTheme(ident) });
          envoyer({ type: 'affichage', affichage: lireAffichage(refTelephone.current, ident) });
        }
        envoyer(r);
      },
      (e: unknown) => {
        if (!annule) setErreurDemarrage(`Impossible d'ouvrir les données locales : ${texteErreur(e)}`);
      },
    );
    return () => {
      annule = true;
    };
  }, []);

  // Preferences are applied (and stored) whenever their value or the current account changes.
  useEffect(() => appliquerTheme(etat.theme, identifiantPrefs), [etat.theme, identifiantPrefs]);
  useEffect(() => {
    appliquerAffichage(etat.affichage, refTelephone.current, identifiantPrefs);
  }, [etat.affichage, identifiantPrefs]);

  // Crossing the phone threshold switches profiles: reload that profile's values.
  const premierRendu = useRef(true);
  useEffect(() => {
    if (premierRendu.current) {
      premierRendu.current = false;
      return;
    }
    envoyer({ type: 'affichage', affichage: lireAffichage(appareil.telephone, refIdentifiant.current) });
  }, [appareil.telephone]);

  const chargerPreferences = (identifiant: string) => {
    envoyer({ type: 'theme', theme: lireTheme(identifiant) });
    envoyer({ type: 'affichage', affichage: lireAffichage(refTelephone.current, identifiant) });
  };

  const ouvrirSession = useCallback((compte: Compte) => {
    ecrireCleSession(compte.id);
    chargerPreferences(compte.identifiant);
    envoyer({ type: 'sessionOuverte', compte });
  }, []);

  const verrouillerSession = useCallback((raison: string) => {
    effacerCleSession();
    envoyer({ type: 'verrouiller', raison });
    // Accounts may have changed since boot (team edits, credentials pulled from phones).
    lireComptes().then((comptes) => envoyer({ type: 'comptes', comptes }), () => undefined);
  }, []);

  // Side effects of each completed navigation.
  useEffect(() => {
    if (etat.navigation.numero === 0) return;
    if (etat.navigation.ouverture) window.scrollTo?.(0, 0);
    if (etat.ecran === 'accueil') void recompter().catch(() => undefined);
  }, [etat.navigation.numero]);

  // Inactivity and background watch while the frame is shown.
  const vue = porte(etat);
  useEffect(() => {
    if (vue !== 'cadre' || etat.estSecondaire) return;
    return demarrerSurveillance({
      seuilMs: SEUIL_PRINCIPAL_MS,
      surInactivite: () => verrouillerSession(RAISON_INACTIVITE),
      surRetourArrierePlan: () => verrouillerSession(RAISON_ARRIERE_PLAN),
    });
  }, [vue, etat.estSecondaire, verrouillerSession]);

  // The back step.
  useEffect(() => {
    const surRetour = () => {
      const e = refEtat.current;
      if (porte(e) !== 'cadre') return;
      const regle = regleRetour(e, document.querySelector('.velmor-cal-popover') !== null);
      if (regle === 'calendrier') {
        window.dispatchEvent(new Event(EVENEMENT_RETOUR_CALENDRIER));
      } else if (regle !== 'module') {
        envoyer({ type: 'retour', regle });
      } else {
        const ev = new Event(EVENEMENT_RETOUR_MODULE, { cancelable: true });
        const libre = window.dispatchEvent(ev);
        if (libre) {
          if (e.historique.length === 0 && e.ecran === 'accueil') return;
          envoyer({ type: 'retourPrecedent' });
        }
      }
      window.__velmorBackHandled = true;
    };
    window.addEventListener(EVENEMENT_RETOUR, surRetour);
    return () => window.removeEventListener(EVENEMENT_RETOUR, surRetour);
  }, []);

  // Escape closes what floats above the screen (drawers, the leave-the-form dialog).
  useEffect(() => {
    const surTouche = (ev: KeyboardEvent) => {
      if (ev.key !== 'Escape') return;
      const e = refEtat.current;
      if (e.navigationEnAttente) envoyer({ type: 'continuerSaisie' });
      else if (e.tiroirModules || e.tiroirPlus) envoyer({ type: 'fermerTiroirs' });
    };
    window.addEventListener('keydown', surTouche);
    return () => window.removeEventListener('keydown', surTouche);
  }, []);

  const changerTheme = (theme: Theme) => envoyer({ type: 'theme', theme });
  const changerAffichage = (a: AffichageFormulaire) => {
    // Clamped and stored at once; the state keeps what was applied.
    envoyer({ type: 'affichage', affichage: appliquerAffichage(a, refTelephone.current, refIdentifiant.current) });
  };

  const op: OperationsCadre = {
    ouvrirModule: (moduleId) => envoyer({ type: 'naviguer', cible: { type: 'module', moduleId } }),
    ouvrirEcran: (ecran, reinitialiser) => envoyer({ type: 'naviguer', cible: { type: 'ecran', ecran, reinitialiser } }),
    verrouiller: () => verrouillerSession(RAISON_MANUELLE),
    basculerTheme: () => changerTheme(etat.theme === 'sombre' ? 'clair' : 'sombre'),
    quitterFormation: () => envoyer({ type: 'formation', active: false }),
    basculerTiroirModules: () => envoyer({ type: 'basculerTiroirModules' }),
    basculerTiroirPlus: () => envoyer({ type: 'basculerTiroirPlus' }),
    fermerTiroirs: () => envoyer({ type: 'fermerTiroirs' }),
    basculerBarreLaterale: () => envoyer({ type: 'basculerBarreLaterale' }),
  };

  if (erreurDemarrage) {
    return (
      <div className="velmor-chargement" role="alert">
        {erreurDemarrage}
      </div>
    );
  }

  if (vue === 'chargement') return <div className="velmor-chargement">{`Chargement de ${APPLICATION.nom}...`}</div>;

  if (vue === 'assistant') {
    return (
      <>
        <EnteteSimple />
        <Assistant
          onTermine={async (identifiant: string, pin: string, structure: Structure) => {
            const compte = await creerCompteProprietaire(identifiant, pin, structure);
            ecrireCleSession(compte.id);
            chargerPreferences(compte.identifiant);
            envoyer({ type: 'compteCree', compte, structure });
            await recompter();
          }}
        />
      </>
    );
  }

  if (vue === 'connexion') {
    return (
      <>
        <EnteteSimple />
        <EcranConnexion comptes={etat.comptes} raisonVerrouillage={etat.raisonVerrouillage} onConnecte={ouvrirSession} />
      </>
    );
  }

  if (vue === 'rejoindre') return <EnteteSimple />;

  const contexte: ContexteEcran = {
    etat,
    compte: etat.compte as Compte,
    telephone: appareil.telephone,
    envoyer,
    ouvrirModule: op.ouvrirModule,
    ouvrirEcran: op.ouvrirEcran,
    recompter,
    changerAffichage,
    affichageParDefaut: () => changerAffichage(defautsAffichage(appareil.telephone)),
    enregistrerStructure: async (s) => {
      await enregistrerStructure(s, contexte.compte.identifiant);
      envoyer({ type: 'structure', structure: s });
    },
    chargerExemples: async () => {
      await genererExemples(contexte.compte.identifiant);
      await recompter();
    },
  };

  return (
    <Cadre
      etat={etat}
      format={appareil.format}
      largeur={appareil.largeur}
      op={op}
      dialogues={
        etat.navigationEnAttente && (
          <DialogueQuitter
            onContinuer={() => envoyer({ type: 'continuerSaisie' })}
            onQuitter={() => envoyer({ type: 'quitterSansEnregistrer' })}
          />
        )
      }
    >
      {ECRANS[ecranDessine(etat)].dessiner?.(contexte)}
    </Cadre>
  );
}

