// The main frame: banners, header, side bar, drawers, bottom bar and the phone contextual bar.
import { useEffect, useLayoutEffect, useRef, type ReactNode } from 'react';
import { APPLICATION } from '../application';
import { catalogue } from '../engine/catalogue';
import { ajusterElementTitre, type Format } from './appareil';
import { ECRANS, type IdEcran } from './ecrans';
import { barreInferieureVisible, ecranAccessible, type EtatShell } from './etat';
import { Icone } from './Icone';
import { demanderRetour } from './retour';

export interface OperationsCadre {
  ouvrirModule: (moduleId: string) => void;
  ouvrirEcran: (ecran: IdEcran, reinitialiser?: boolean) => void;
  verrouiller: () => void;
  basculerTheme: () => void;
  quitterFormation: () => void;
  basculerTiroirModules: () => void;
  basculerTiroirPlus: () => void;
  fermerTiroirs: () => void;
  basculerBarreLaterale: () => void;
}

interface Props {
  etat: EtatShell;
  format: Format;
  largeur: number;
  op: OperationsCadre;
  children: ReactNode;
  /** Always-mounted dialogs drawn above the frame. */
  dialogues?: ReactNode;
}

/** A drawer over a dimmed backdrop; focus moves into it so keyboards can use it at once. */
function Tiroir({ nom, fermer, droite, children }: { nom: string; fermer: () => void; droite?: boolean; children: ReactNode }) {
  const ref = useRef<HTMLElement>(null);
  useEffect(() => {
    ref.current?.querySelector<HTMLButtonElement>('button')?.focus();
  }, []);
  return (
    <div className="velmor-tiroir-fond velmor-no-print" onClick={fermer}>
      <nav ref={ref} className={`velmor-tiroir${droite ? ' velmor-tiroir-plus' : ''}`} aria-label={nom} onClick={(e) => e.stopPropagation()}>
        {children}
      </nav>
    </div>
  );
}

export function Cadre({ etat, format, largeur, op, children, dialogues }: Props) {
  const telephone = format === 'telephone';
  const refTitre = useRef<HTMLSpanElement>(null);
  const secondaire = etat.estSecondaire;
  const identifiant = etat.compte?.identifiant ?? '';
  const acces = (e: IdEcran) => ecranAccessible(etat, e);
  const libelleVerrou = secondaire ? 'Déconnecter la session Wi-Fi' : 'Verrouiller la session';
  const entreeVerrou = secondaire ? 'Déconnexion Wi-Fi' : 'Verrouiller la session';
  const libelleTheme = etat.theme === 'sombre' ? 'Mode clair' : 'Mode sombre';
  const descripteur = ECRANS[etat.ecran];
  const estCourant = (e: IdEcran, moduleId?: string) =>
    etat.ecran === e && (e !== 'module' || etat.moduleId === moduleId) ? 'page' : undefined;

  useLayoutEffect(() => {
    if (refTitre.current) ajusterElementTitre(refTitre.current, telephone);
  }, [telephone, largeur]);

  const entree = (cle: string, libelle: string, action: () => void, icone?: string, courant?: 'page', classe = '') => (
    <li key={cle}>
      <button type="button" className={`velmor-entree ${classe}`} aria-current={courant} onClick={action}>
        {icone && <Icone nom={icone} />}
        <span>{libelle}</span>
      </button>
    </li>
  );

  const entreeTheme = () =>
    entree('theme', libelleTheme, () => {
      op.basculerTheme();
      op.fermerTiroirs();
    }, etat.theme === 'sombre' ? 'soleil' : 'lune');

  const tiroirModules = etat.tiroirModules && (
    <Tiroir nom="Menu principal" fermer={op.fermerTiroirs}>
        <h2 className="velmor-tiroir-section">Navigation</h2>
        <ul>{entree('accueil', 'Tableau de bord', () => op.ouvrirEcran('accueil', true), 'accueil', estCourant('accueil'))}</ul>
        <h2 className="velmor-tiroir-section">Modules métier</h2>
        <ul>{catalogue.map((m) => entree(m.id, m.nom, () => op.ouvrirModule(m.id), m.icone, estCourant('module', m.id)))}</ul>
        <h2 className="velmor-tiroir-section">Administration &amp; Outils</h2>
        <ul>
          {acces('parametres') && entree('parametres', 'Paramètres', () => op.ouvrirEcran('parametres'), 'parametres', estCourant('parametres'))}
          {acces('equipe') && entree('equipe', 'Équipe & Wi-Fi', () => op.ouvrirEcran('equipe'), 'equipe', estCourant('equipe'))}
          {acces('journal') && entree('journal', 'Journal SHA-256', () => op.ouvrirEcran('journal'), 'audit', estCourant('journal'))}
          {acces('formation') && entree('formation', 'Formation', () => op.ouvrirEcran('formation'), 'formation', estCourant('formation'))}
          {acces('aide') && entree('aide', 'Aide interactive', () => op.ouvrirEcran('aide'), 'aide', estCourant('aide'))}
          {acces('apropos') && entree('apropos', 'À propos', () => op.ouvrirEcran('apropos'), 'apropos', estCourant('apropos'))}
        </ul>
        <h2 className="velmor-tiroir-section">Session &amp; Affichage</h2>
        <ul>
          {entreeTheme()}
          {entree('verrou', entreeVerrou, op.verrouiller, 'cadenas', undefined, 'destructif')}
        </ul>
    </Tiroir>
  );

  const tiroirPlus = etat.tiroirPlus && telephone && (
    <Tiroir nom="Plus" fermer={op.fermerTiroirs} droite>
        <h2 className="velmor-tiroir-section">Autres modules</h2>
        <ul>{catalogue.slice(3).map((m) => entree(m.id, m.nom, () => op.ouvrirModule(m.id), m.icone, estCourant('module', m.id)))}</ul>
        <h2 className="velmor-tiroir-section">Administration &amp; Outils</h2>
        <ul>
          {entree('accueil', 'Tableau de bord', () => op.ouvrirEcran('accueil', true), 'accueil', estCourant('accueil'))}
          {acces('parametres') && entree('parametres', 'Paramètres', () => op.ouvrirEcran('parametres'), 'parametres', estCourant('parametres'))}
          {acces('equipe') && entree('equipe', 'Équipe & Wi-Fi', () => op.ouvrirEcran('equipe'), 'equipe', estCourant('equipe'))}
          {acces('journal') && entree('journal', 'Audit SHA-256', () => op.ouvrirEcran('journal'), 'audit', estCourant('journal'))}
          {acces('formation') && entree('formation', 'Formation', () => op.ouvrirEcran('formation'), 'formation', estCourant('formation'))}
          {acces('aide') && entree('aide', 'Aide', () => op.ouvrirEcran('aide'), 'aide', estCourant('aide'))}
          {acces('apropos') && entree('apropos', 'À propos', () => op.ouvrirEcran('apropos'), 'apropos', estCourant('apropos'))}
        </ul>
        <h2 className="velmor-tiroir-section">Affichage &amp; Session</h2>
        <ul>
          {entreeTheme()}
          {entree('verrou', secondaire ? 'Déconnexion Wi-Fi' : 'Verrouiller', op.verrouiller, 'cadenas', undefined, 'destructif')}
        </ul>
    </Tiroir>
  );

  const barreLaterale = !telephone && !(format === 'bureau' && etat.barreRepliee) && (
    <nav className={`velmor-barre-laterale velmor-no-print ${format}`} aria-label="Navigation">
      <ul>
        {entree('accueil', 'Accueil', () => op.ouvrirEcran('accueil'), 'accueil', estCourant('accueil'))}
        {catalogue.map((m) =>
          entree(m.id, format === 'bureau' ? m.nom : m.nomCourt, () => op.ouvrirModule(m.id), m.icone, estCourant('module', m.id)),
        )}
        {acces('equipe') && entree('equipe', 'Équipe', () => op.ouvrirEcran('equipe'), 'equipe', estCourant('equipe'))}
        {acces('journal') && entree('journal', 'Audit', () => op.ouvrirEcran('journal'), 'audit', estCourant('journal'))}
        {acces('formation') && entree('formation', 'Formation', () => op.ouvrirEcran('formation'), 'formation', estCourant('formation'))}
        {acces('aide') && entree('aide', 'Aide', () => op.ouvrirEcran('aide'), 'aide', estCourant('aide'))}
        {acces('apropos') && entree('apropos', 'À propos', () => op.ouvrirEcran('apropos'), 'apropos', estCourant('apropos'))}
      </ul>
    </nav>
  );

  const barreInferieure = telephone && barreInferieureVisible(etat) && (
    <nav className="velmor-barre-inferieure velmor-no-print" aria-label="Modules principaux">
      {catalogue.slice(0, 3).map((m) => (
        <button key={m.id} type="button" aria-current={estCourant('module', m.id)} onClick={() => op.ouvrirModule(m.id)}>
          <Icone nom={m.icone} />
          <span>{m.nomCourt}</span>
        </button>
      ))}
      <button type="button" aria-expanded={etat.tiroirPlus} onClick={op.basculerTiroirPlus}>
        <Icone nom="plus" />
        <span>Plus</span>
      </button>
    </nav>
  );

  const barreContextuelle = telephone && descripteur.afficherBarreContextuelle && (
    <div className="velmor-barre-contextuelle velmor-no-print">
      <button type="button" className="velmor-bouton discret" onClick={demanderRetour}>
        <Icone nom="retour" taille={18} />
        <span>Retour</span>
      </button>
      <h1 className="velmor-barre-contextuelle-titre">{descripteur.titreDefaut}</h1>
      {descripteur.afficherBoutonAccueil ? (
        <button type="button" className="velmor-bouton discret" onClick={() => op.ouvrirEcran('accueil', true)}>
          Accueil
        </button>
      ) : (
        <span style={{ width: 56 }} />
      )}
    </div>
  );

  return (
    <div className={`velmor-cadre ${format}${etat.barreRepliee ? ' replie' : ''}`}>
      {etat.formation && (
        <div className="velmor-bandeau-formation velmor-no-print" role="status">
          <span>Mode formation — Données fictives isolées</span>
          <button type="button" className="velmor-bouton" onClick={op.quitterFormation}>
            Revenir au mode opérationnel
          </button>
        </div>
      )}
      <header className="velmor-entete velmor-no-print">
        <div className="velmor-entete-gauche">
          {format === 'tablette' && etat.ecran !== 'accueil' && (
            <button type="button" className="velmor-bouton-icone" aria-label="Retour" title="Retour" onClick={demanderRetour}>
              <Icone nom="retour" />
            </button>
          )}
          {format !== 'bureau' ? (
            <button
              type="button"
              className="velmor-bouton-icone avec-texte"
              aria-label="Menu principal"
              aria-expanded={etat.tiroirModules}
              onClick={op.basculerTiroirModules}
            >
              <Icone nom="menu" />
              {!telephone && <span>Modules</span>}
            </button>
          ) : (
            <button type="button" className="velmor-bouton-icone avec-texte" onClick={op.basculerBarreLaterale}>
              <Icone nom="panneau" />
              <span>{etat.barreRepliee ? 'Afficher menu' : 'Masquer menu'}</span>
            </button>
          )}
          <img className="velmor-entete-logo" src="./favicon.svg" alt="" width={28} height={28} />
          <span ref={refTitre} className="velmor-entete-titre">
            {APPLICATION.nom}
          </span>
        </div>
        <div className="velmor-entete-droite">
          {!telephone && (
            <button type="button" className="velmor-bouton-icone" aria-label="Changer de thème" title="Changer de thème" onClick={op.basculerTheme}>
              <Icone nom={etat.theme === 'sombre' ? 'soleil' : 'lune'} />
            </button>
          )}
          {!telephone && acces('parametres') && (
            <button
              type="button"
              className="velmor-bouton-icone"
              aria-label="Paramètres"
              title="Paramètres"
              aria-current={estCourant('parametres')}
              onClick={() => op.ouvrirEcran('parametres')}
            >
              <Icone nom="parametres" />
            </button>
          )}
          <button
            type="button"
            className="velmor-bouton-icone"
            aria-label={libelleVerrou}
            title={secondaire ? `Déconnexion (${identifiant})` : `Verrouiller (${identifiant})`}
            onClick={op.verrouiller}
          >
            <Icone nom="cadenas" />
          </button>
        </div>
      </header>
      <div className="velmor-corps">
        {barreLaterale}
        <main className="velmor-principal">
          {barreContextuelle}
          <div className="velmor-ecran" data-ecran={etat.ecran}>
            {!telephone && descripteur.afficherBarreContextuelle && <h1 className="velmor-titre-ecran">{descripteur.titreDefaut}</h1>}
            {children}
          </div>
        </main>
      </div>
      {barreInferieure}
      {tiroirModules}
      {tiroirPlus}
      {dialogues}
    </div>
  );
}
