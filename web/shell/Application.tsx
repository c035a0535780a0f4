// Root component: boot, gate, shell state, navigation side effects, locking and preferences.
import { useCallback, useEffect, useMemo, useReducer, useRef, useState } from 'react';
import { demanderStockagePersistant } from '../platform/stockage';
import { APPLICATION } from '../application';
import { creerCompteProprietaire, lireComptes, type Compte } from '../access/comptes';
import { EcranConnexion } from '../access/EcranConnexion';
import { ecrireCleSession, effacerCleSession, RAISON_ARRIERE_PLAN, RAISON_INACTIVITE, RAISON_MANUELLE } from '../access/session';
import { demarrerSurveillance, SEUIL_PRINCIPAL_MS } from '../access/surveillance';
import { surveillerTelephone } from './surveillanceTelephone';
import { texteErreur } from '../texte';
import { compterFiches } from '../store/base';
import { ContexteSauvegarde } from '../exchange/BoutonsSauvegarde';
import type { DemandeSauvegarde } from '../exchange/DialogueSauvegarde';
import { DialoguesEchange } from './DialoguesEchange';
import { genererExemples } from '../store/fiches';
import { Assistant } from './Assistant';
import { Cadre, type OperationsCadre } from './Cadre';
import { demarrerPrincipal } from './demarrage';
import { DialogueNonEnregistre } from '../ui/DialogueNonEnregistre';
import { ECRANS, ECRANS_CONSTRUITS, type ContexteEcran } from './ecrans';
import { comptesDepuisTables, ecranDessine, etatInitial, porte, reducteur, type EtatShell } from './etat';
import { defautsAffichage, lireAffichage, lireTheme } from './preferences';
import { enregistrerStructure } from '../profile/profil';
import type { Structure } from '../profile/structure';
import { useAppareil, useClavier } from '../platform/useAppareil';
import { usePreferencesShell } from './usePreferencesShell';
import { useRetourShell } from './useRetourShell';
import { useRetourNavigateur } from '../platform/retour';
import { usePartagePrincipal } from './usePartagePrincipal';
import { useClientEquipe } from './useClientEquipe';
import { detecterModeSecondaire } from '../sharing/detection';
import { PageRejoindre } from '../sharing/PageRejoindre';
import { BandeauSecondaire } from '../sharing/BandeauSecondaire';
import { useDeconnexionEquipe } from '../sharing/useDeconnexionEquipe';
import { cheminEquipe } from '../sharing/cheminEquipe';
import { ATTENTE_VIDE, observerAttente, type Attente } from '../sharing/attente';
import { BandeauAttente } from '../sharing/BandeauAttente';
import type { ConflitWifi } from '../sharing/clientEquipe';
import { VerrouTelephone } from '../sharing/VerrouTelephone';
import { resolveurWifi } from '../sharing/resolveurWifi';
import { resoudreConflitPaquet } from '../exchange/resolution';
import type { Conflit } from '../exchange/conflits';
import { lireConflitsStockes, observerConflits } from '../exchange/conflitsStockes';
import { uuid } from '../store/crypto';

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
  // The account whose frame was last drawn: a lock keeps that frame under the sign-in screen.
  const cadreMonte = useRef<string | null>(null);
  const refEtat = useRef<EtatShell>(etat);
  refEtat.current = etat;

  const { chargerPreferences, changerAffichage } = usePreferencesShell(etat, envoyer, appareil.telephone);

  const connecteEquipe = etat.estSecondaire && !!etat.clientEquipe?.token && !!etat.compte;
  const clientEquipe = useClientEquipe(envoyer, connecteEquipe);
  const deconnexion = useDeconnexionEquipe(clientEquipe);

  const recompter = useCallback(async () => {
    // A phone counts the shared tables it holds, never its own store.
    const comptesFiches = refEtat.current.estSecondaire ? comptesDepuisTables(clientEquipe().etat().tables) : await compterFiches();
    envoyer({ type: 'comptesFiches', comptesFiches });
  }, [clientEquipe]);

  // The principal's conflicts are stored: the dialog shows the stored list, after a reload too.
  const principalOuvert = !etat.estSecondaire && !!etat.compte;
  useEffect(() => {
    if (!principalOuvert) return;
    return observerConflits((conflits) => envoyer({ type: 'conflitsStockes', conflits }));
  }, [principalOuvert]);
  // What waits for the owner stays marked on every screen until settled, postponed or not.
  const [attente, setAttente] = useState<Attente>(ATTENTE_VIDE);
  useEffect(() => {
    if (!principalOuvert) return setAttente(ATTENTE_VIDE);
    return observerAttente(setAttente);
  }, [principalOuvert]);

  const partage = usePartagePrincipal({ etat, envoyer, recompter, signalerConflit: () => undefined });

  const ouvrirSauvegarde = useCallback((demande: DemandeSauvegarde) => envoyer({ type: 'sauvegarde', demande }), []);

  // Boot, once.
  useEffect(() => {
    let annule = false;
    const demarrer = async () => {
      const info = await detecterModeSecondaire();
      if (info.estSecondaire) {
        const client = clientEquipe();
        await client.reprendreSession();
        if (!annule) envoyer({ type: 'demarreSecondaire', info, client: client.etat() });
        return;
      }
      const r = await demarrerPrincipal();
      // The principal holds the bar's only copy: ask the browser to keep it under disk pressure.
      void demanderStockagePersistant();
      if (annule) return;
      if (r.compte && !r.verrouille) chargerPreferences(r.compte.identifiant);
      envoyer(r);
    };
    demarrer().then(
      () => undefined,
      (e: unknown) => {
        if (!annule) setErreurDemarrage(`Impossible d'ouvrir les données locales : ${texteErreur(e)}`);
      },
    );
    return () => {
      annule = true;
    };
  }, []);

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

  // Inactivity and background watch while the frame is shown. An idle phone locks: its session
  // and queue stay, and the PIN alone resumes; one that cannot check a PIN signs out as before.
  const vue = porte(etat);
  const verrouTelephone = etat.estSecondaire && vue === 'cadre' && !!etat.clientEquipe?.verrouille;
  useEffect(() => {
    if (vue !== 'cadre' || verrouTelephone) return;
    if (etat.estSecondaire) return surveillerTelephone(clientEquipe);
    return demarrerSurveillance({
      seuilMs: SEUIL_PRINCIPAL_MS,
      surInactivite: () => verrouillerSession(RAISON_INACTIVITE),
      surRetourArrierePlan: () => verrouillerSession(RAISON_ARRIERE_PLAN),
    });
  }, [vue, verrouTelephone, etat.estSecondaire, verrouillerSession, clientEquipe]);

  const reporterConflits = useCallback(
    (conflits: readonly Conflit[]) => {
      if (!refEtat.current.estSecondaire) return;
      for (const c of conflits) if (c.source === 'wifi') clientEquipe().reporterConflit(c as ConflitWifi);
    },
    [clientEquipe],
  );
  useRetourShell(refEtat, envoyer, reporterConflits);
  useRetourNavigateur(vue === 'cadre', `${etat.navigation.numero}:${etat.sousVue}`, etat.formulaireModifie);

  // Phones write through the sharing client (a fresh path per received tables reloads the list);
  // their conflicts are settled with the principal, the principal's own ones in its store.
  const tablesEquipe = etat.clientEquipe?.tables;
  const cheminTelephone = useMemo(
    () => (etat.estSecondaire && tablesEquipe ? cheminEquipe(clientEquipe(), { uuid, maintenant: () => clientEquipe().heureMaitre() }) : undefined),
    [etat.estSecondaire, tablesEquipe, clientEquipe],
  );
  const resolveurs = useMemo(
    () => ({ wifi: etat.estSecondaire ? resolveurWifi(clientEquipe()) : resoudreConflitPaquet }),
    [etat.estSecondaire, clientEquipe],
  );


  const op: OperationsCadre = {
    ouvrirModule: (moduleId) => envoyer({ type: 'naviguer', cible: { type: 'module', moduleId } }),
    ouvrirEcran: (ecran, reinitialiser) => envoyer({ type: 'naviguer', cible: { type: 'ecran', ecran, reinitialiser } }),
    verrouiller: () => (etat.estSecondaire ? deconnexion.demander() : verrouillerSession(RAISON_MANUELLE)),
    basculerTheme: () => envoyer({ type: 'theme', theme: etat.theme === 'sombre' ? 'clair' : 'sombre' }),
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

  const connexion = (
    <>
      <EnteteSimple />
      <EcranConnexion comptes={etat.comptes} raisonVerrouillage={etat.raisonVerrouillage} onConnecte={ouvrirSession} />
    </>
  );
  // A lock over a frame already shown keeps it mounted and hidden, so nothing typed is lost.
  const sousVerrou = vue === 'connexion' && cadreMonte.current === etat.compte?.id;
  if (vue === 'connexion' && !sousVerrou) return connexion;

  if (vue === 'rejoindre') {
    const messageRejoindre = etat.clientEquipe?.messageRejoindre ?? '';
    return (
      <>
        <EnteteSimple />
        <PageRejoindre
          key={messageRejoindre}
          nomStructure={etat.infoSecondaire?.structure_nom ?? ''}
          codeInvitation={etat.infoSecondaire?.inviteParam ?? ''}
          messageInitial={messageRejoindre}
          client={clientEquipe()}
          surConnecte={(reponse, codeUtilise) => void clientEquipe().ouvrirSession(reponse, codeUtilise)}
          file={etat.clientEquipe?.file}
          identifiantInitial={etat.clientEquipe?.dernierIdentifiant}
          codeUtilise={etat.clientEquipe?.codeUtilise}
          onAbandonner={(auteur) => void clientEquipe().abandonnerOperations(auteur)}
        />
      </>
    );
  }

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
      partage.synchroniser();
    },
    chargerExemples: async () => {
      await genererExemples(contexte.compte.identifiant);
      await recompter();
      partage.synchroniser();
    },
    partage,
    cheminTelephone,
    attente,
  };

  cadreMonte.current = etat.compte?.id ?? null;
  const cadre = (
    <ContexteSauvegarde.Provider value={ouvrirSauvegarde}>
      <Cadre
        etat={etat}
        format={appareil.format}
        largeur={appareil.largeur}
        op={op}
        bandeau={
          etat.estSecondaire ? (
            etat.clientEquipe && (
              <BandeauSecondaire
                etat={etat.clientEquipe}
                telephone={appareil.telephone}
                onSynchroniser={() => void clientEquipe().synchroniser()}
                onDeconnecter={deconnexion.demander}
                onAbandonnerOperation={(op) => clientEquipe().abandonnerOperation(op)}
              />
            )
          ) : (
            <BandeauAttente
              attente={attente}
              onArbitrer={() => void lireConflitsStockes().then((conflits) => envoyer({ type: 'conflitsStockes', conflits }))}
              onVoirRefusees={() => op.ouvrirEcran('equipe')}
            />
          )
        }
        dialogues={
          <>
            <DialoguesEchange etat={etat} envoyer={envoyer} recompter={recompter} resolveurs={resolveurs} surReporter={reporterConflits} />
            {deconnexion.dialogue}
            {etat.navigationEnAttente && (
              <DialogueNonEnregistre
                onContinuer={() => envoyer({ type: 'continuerSaisie' })}
                onQuitter={() => envoyer({ type: 'quitterSansEnregistrer' })}
              />
            )}
          </>
        }
      >
        {ECRANS[ecranDessine(etat)].dessiner?.(contexte)}
      </Cadre>
    </ContexteSauvegarde.Provider>
  );
  // Another account gets a fresh frame (key); the same one finds its own again.
  return (
    <>
      <div key={etat.compte?.id} className="velmor-sous-verrou" hidden={sousVerrou || verrouTelephone} {...(sousVerrou || verrouTelephone ? { inert: '' } : {})}>
        {cadre}
      </div>
      {sousVerrou && connexion}
      {verrouTelephone && (
        <>
          <EnteteSimple />
          <VerrouTelephone
            nom={etat.clientEquipe?.compte?.nom_complet || etat.clientEquipe?.compte?.identifiant || ''}
            raison={etat.clientEquipe?.raisonVerrou ?? ''}
            onDeverrouiller={(pin) => clientEquipe().deverrouiller(pin)}
            onDeconnecter={() => void clientEquipe().deconnecter()}
          />
        </>
      )}
    </>
  );
}

