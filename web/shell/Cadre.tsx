// The main frame: banners, header, side bar, drawers, bottom bar and the phone contextual bar.
import { Fragment, useEffect, useLayoutEffect, useRef, type ReactNode } from 'react';
import { APPLICATION } from '../application';
import { catalogue } from '../engine/catalogue';
import { ajusterElementTitre, type Format } from '../platform/appareil';
import { ECRANS, type IdEcran, type Menu } from './ecrans';
import { barreInferieureVisible, ecranAccessible, ecranDessine, type EtatShell } from './etat';
import { Icone } from './Icone';
import { sectionsMenu, type ActionMenu, type EntreeMenu } from './menus';
import { demanderRetour } from '../platform/retour';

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
  /** A phone's connection banner, above everything. */
  bandeau?: ReactNode;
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

export function Cadre({ etat, format, largeur, op, children, dialogues, bandeau }: Props) {
  const telephone = format === 'telephone';
  const refTitre = useRef<HTMLSpanElement>(null);
  const secondaire = etat.estSecondaire;
  const identifiant = etat.compte?.identifiant ?? '';
  const acces = (e: IdEcran) => ecranAccessible(etat, e);
  const libelleVerrou = secondaire ? 'Déconnecter la session Wi-Fi' : 'Verrouiller la session';
  const ecran = ecranDessine(etat);
  const descripteur = ECRANS[ecran];
  const estCourant = (e: IdEcran, moduleId?: string) =>
    etat.ecran === e && (e !== 'module' || etat.moduleId === moduleId) ? 'page' : undefined;

  useLayoutEffect(() => {
    if (refTitre.current) ajusterElementTitre(refTitre.current, telephone);
  }, [telephone, largeur]);

  const agir = (a: ActionMenu) => {
    if (a.type === 'ecran') op.ouvrirEcran(a.ecran, a.reinitialiser);
    else if (a.type === 'module') op.ouvrirModule(a.moduleId);
    else if (a.type === 'verrou') op.verrouiller();
    else {
      op.basculerTheme();
      op.fermerTiroirs();
    }
  };

  const liste = (entrees: readonly EntreeMenu[]) => (
    <ul>
      {entrees.map((x) => (
        <li key={x.cle}>
          <button
            type="button"
            className={`velmor-entree${x.destructif ? ' destructif' : ''}`}
            aria-current={x.courant ? 'page' : undefined}
            onClick={() => agir(x.action)}
          >
            <Icone nom={x.icone} />
            <span>{x.libelle}</span>
          </button>
        </li>
      ))}
    </ul>
  );

  const sections = (menu: Menu) =>
    sectionsMenu(menu, etat, format).map((s) => (
      <Fragment key={s.titre}>
        <h2 className="velmor-tiroir-section">{s.titre}</h2>
        {liste(s.entrees)}
      </Fragment>
    ));

  const tiroirModules = etat.tiroirModules && (
    <Tiroir nom="Menu principal" fermer={op.fermerTiroirs}>
      {sections('tiroir')}
    </Tiroir>
  );

  const tiroirPlus = etat.tiroirPlus && telephone && (
    <Tiroir nom="Plus" fermer={op.fermerTiroirs} droite>
      {sections('plus')}
    </Tiroir>
  );

  const barreLaterale = !telephone && !(format === 'bureau' && etat.barreRepliee) && (
    <nav className={`velmor-barre-laterale velmor-no-print ${format}`} aria-label="Navigation">
      {liste(sectionsMenu('laterale', etat, format).flatMap((s) => s.entrees))}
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
      {bandeau}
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
          {/* A phone's sign-out costs a full sign-in: it lives at the end of the drawers, away from the thumb's path. */}
          {!(telephone && secondaire) && (
            <button
              type="button"
              className="velmor-bouton-icone"
              aria-label={libelleVerrou}
              title={secondaire ? `Déconnexion (${identifiant})` : `Verrouiller (${identifiant})`}
              onClick={op.verrouiller}
            >
              <Icone nom="cadenas" />
            </button>
          )}
        </div>
      </header>
      <div className="velmor-corps">
        {barreLaterale}
        <main className="velmor-principal">
          {barreContextuelle}
          <div className="velmor-ecran" data-ecran={ecran}>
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
