// The evening on the home screen: today's takings by mode with the unpaid rest, outstanding tabs,
// stock alerts, the drawer, each waiter's hand-over and the 14-day chart. Each figure opens the
// register it comes from.
import { useEffect, useMemo, useState } from 'react';
import { formaterMontant } from '../engine/valeurs';
import { tablesComptees } from '../engine/liste';
import type { Structure } from '../profile/structure';
import { texteErreur } from '../texte';
import { BoutonCloture } from './BoutonCloture';
import { GraphiqueEncaissements } from './GraphiqueEncaissements';
import { lireRegistresAccueil } from './lecture';
import { lignesRemise, remisesDuSoir } from './remises';
import { ADDITIONS, ARTICLES, CAISSE, chiffresAccueil, HABITUES, type Registres } from './soiree';
import { LIBELLE_ESPECES_ATTENDUES, tiroirDuSoir } from './tiroir';
import { coupureDe, soireeDuMoment } from '../engine/soirees';
import './rapports.css';

export interface SoireeAccueilProps {
  /** A phone's shared tables; the principal reads its store when absent. */
  tables?: Registres;
  /** Records not settled, per table (a phone's unsent ones, the window's waiting for a choice): left out of the figures, and said so. */
  nonSynchronisees?: Readonly<Record<string, readonly string[]>>;
  /** Any change of this value reads the store again (the shell's record counts after a change). */
  rafraichir: unknown;
  structure: Structure;
  /** Owner or manager on the principal: the close-of-evening report is offered. */
  peutCloturer: boolean;
  onOuvrirModule: (moduleId: string) => void;
  /** A waiter's phone: the names she signs in with; only her own hand-over is shown. */
  serveuse?: readonly string[];
}

/** The principal's records, read again whenever `rafraichir` or the evening changes; a later read wins. */
function useRegistres(tables: Registres | undefined, rafraichir: unknown, coupure: number, soiree: string) {
  const [lus, setLus] = useState<Registres | null>(null);
  const [erreur, setErreur] = useState('');
  useEffect(() => {
    if (tables) return;
    let annule = false;
    lireRegistresAccueil(new Date(), coupure).then(
      (r) => !annule && (setLus(r), setErreur('')),
      (e: unknown) => !annule && setErreur(`Lecture des chiffres du soir impossible : ${texteErreur(e)}`),
    );
    return () => {
      annule = true;
    };
  }, [tables, rafraichir, coupure, soiree]);
  return { registres: tables ?? lus, erreur };
}

/** The evening running now; it moves on by itself at the cut-off, with nothing saved. */
export function useSoireeCourante(coupure: number): string {
  const [soiree, setSoiree] = useState(() => soireeDuMoment(new Date(), coupure));
  useEffect(() => {
    const suivre = () => setSoiree(soireeDuMoment(new Date(), coupure));
    suivre();
    // A minute's tick also catches up after the machine slept.
    const t = setInterval(suivre, 60_000);
    return () => clearInterval(t);
  }, [coupure]);
  return soiree;
}

export function SoireeAccueil(p: SoireeAccueilProps) {
  const coupure = coupureDe(p.structure);
  const soiree = useSoireeCourante(coupure);
  const { registres: lus, erreur } = useRegistres(p.tables, p.rafraichir, coupure, soiree);
  const registres = useMemo(() => (lus && p.nonSynchronisees ? tablesComptees(lus, p.nonSynchronisees) : lus), [lus, p.nonSynchronisees]);
  const horsChiffres = Object.values(p.nonSynchronisees ?? {}).reduce((n, ids) => n + ids.length, 0);
  // A key that stays the same while the names do, for the memo below.
  const qui = p.serveuse?.join('\n');
  const chiffres = useMemo(
    () =>
      registres
        ? {
            ...chiffresAccueil(registres, new Date(), coupure),
            tiroir: tiroirDuSoir(registres, soiree, coupure),
            remises: remisesDuSoir(registres, soiree, coupure, qui?.split('\n')),
          }
        : null,
    [registres, coupure, soiree, qui],
  );
  const devise = p.structure.devise;
  const m = (v: number) => formaterMontant(v, devise);

  if (erreur) return <p className="velmor-erreur" role="alert">{erreur}</p>;
  if (!chiffres) return <p className="velmor-soiree-attente">Calcul des chiffres du soir…</p>;
  const { encaissements: e, ardoises, alertesStock, tiroir, remises } = chiffres;

  return (
    <section className="velmor-soiree" aria-labelledby="velmor-soiree-titre">
      <h2 id="velmor-soiree-titre" className="velmor-sous-titre-ecran">{`Soirée du ${e.jour}`}</h2>
      {horsChiffres > 0 && (
        <p className="velmor-soiree-detail" role="note" data-testid="hors-chiffres">
          {p.tables
            ? `${horsChiffres} fiche(s) non synchronisée(s) avec l'appareil maître, hors chiffres jusqu'à leur arbitrage ou leur envoi.`
            : `${horsChiffres} fiche(s) en attente d'arbitrage (conflit ou modification refusée), hors chiffres jusqu'à leur arbitrage.`}
        </p>
      )}
      <div className="velmor-soiree-cartes">
        <div className="velmor-indicateur velmor-soiree-carte">
          <button type="button" className="velmor-soiree-chiffre" onClick={() => p.onOuvrirModule(ADDITIONS.id)}>
            <span className="velmor-indicateur-libelle">Encaissé aujourd'hui</span>
            <strong className="velmor-indicateur-valeur" data-testid="encaisse-jour">
              {m(e.total)}
            </strong>
            <span className="velmor-soiree-detail" data-testid="reste-jour">{`Reste non encaissé : ${m(e.reste)}`}</span>
          </button>
          <ul className="velmor-soiree-modes" aria-label="Encaissé par mode de paiement">
            {e.parMode.map((l) => (
              <li key={l.mode} className={l.nombre === 0 ? 'vide' : undefined}>
                <span>{l.mode}</span>
                <span>{m(l.montant)}</span>
              </li>
            ))}
          </ul>
        </div>
        <div className="velmor-indicateur velmor-soiree-carte">
          <button type="button" className="velmor-soiree-chiffre" onClick={() => p.onOuvrirModule(HABITUES.id)}>
            <span className="velmor-indicateur-libelle">Ardoises en cours</span>
            <strong className="velmor-indicateur-valeur" data-testid="ardoises-en-cours">
              {m(ardoises.total)}
            </strong>
            <span className="velmor-soiree-detail">
              {`${ardoises.nombre} habitué(s) · ${ardoises.auDelaPlafond} au-delà du plafond`}
            </span>
          </button>
        </div>
        <div className="velmor-indicateur velmor-soiree-carte">
          <button type="button" className="velmor-soiree-chiffre" onClick={() => p.onOuvrirModule(ARTICLES.id)}>
            <span className="velmor-indicateur-libelle">Articles en alerte stock</span>
            <strong className="velmor-indicateur-valeur" data-testid="alertes-stock">
              {alertesStock}
            </strong>
            <span className="velmor-soiree-detail">À racheter pour demain</span>
          </button>
        </div>
      </div>
      <div className="velmor-soiree-cartes">
        <div className="velmor-indicateur velmor-soiree-carte">
          <button type="button" className="velmor-soiree-chiffre" onClick={() => p.onOuvrirModule(CAISSE.id)}>
            <span className="velmor-indicateur-libelle">{LIBELLE_ESPECES_ATTENDUES}</span>
            <strong className="velmor-indicateur-valeur" data-testid="especes-attendues">
              {m(tiroir.especesAttendues)}
            </strong>
            <span className="velmor-soiree-detail" data-testid="especes-avant-achats">{`Avant achats : ${m(tiroir.especesAvantAchats)}`}</span>
          </button>
          <ul className="velmor-soiree-modes" aria-label="Caisse par mode de paiement">
            {tiroir.parMode.map((l) => (
              <li key={l.mode} className={l.entrees + l.depenses + l.achats === 0 ? 'vide' : undefined} data-testid="tiroir-mode">
                <span>
                  {l.mode}
                  <span className="velmor-soiree-detail velmor-soiree-sous-ligne">{`Entrées ${m(l.entrees)} · Sorties ${m(l.depenses + l.achats)}`}</span>
                </span>
                <span>{m(l.net)}</span>
              </li>
            ))}
          </ul>
        </div>
        {remises.map((x) => (
          <section key={x.serveuse} className="velmor-indicateur velmor-soiree-carte" data-testid="remise" aria-label={`Remise de ${x.serveuse}`}>
            <span className="velmor-indicateur-libelle">{`Remise — ${x.serveuse}`}</span>
            <ul className="velmor-soiree-modes">
              {lignesRemise(x, m).map(([libelle, valeur], i, toutes) => (
                <li key={libelle} className={i === toutes.length - 1 ? 'velmor-soiree-remettre' : undefined}>
                  <span>{libelle}</span>
                  <span>{valeur}</span>
                </li>
              ))}
            </ul>
          </section>
        ))}
        {remises.length === 0 && (
          <p className="velmor-indicateur velmor-soiree-carte velmor-soiree-detail" data-testid="remise-vide">
            {p.serveuse ? 'Aucune addition à votre nom ce soir.' : 'Aucune addition ce soir.'}
          </p>
        )}
      </div>
      <div className="velmor-indicateur velmor-soiree-carte velmor-soiree-graphique">
        <GraphiqueEncaissements jours={chiffres.quatorzeJours} devise={devise} />
        <button type="button" className="velmor-bouton discret" onClick={() => p.onOuvrirModule(ADDITIONS.id)}>
          Voir les additions
        </button>
      </div>
      {p.peutCloturer && <BoutonCloture structure={p.structure} soiree={soiree} />}
    </section>
  );
}
