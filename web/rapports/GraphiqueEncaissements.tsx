// Takings of the last 14 days as inline SVG bars. The amount of a day shows under the chart on
// hover, tap or arrow keys, each bar carries a native tooltip, and the description lists them all.
import { useId, useState, type KeyboardEvent } from 'react';
import { formaterMontant } from '../engine/valeurs';
import type { JourEncaisse } from './soiree';

const L = 560;
const H = 170;
const BAS = 20;
const HAUT = 6;

const jourCourt = (jour: string) => jour.slice(0, 5);

export function GraphiqueEncaissements({ jours, devise }: { jours: readonly JourEncaisse[]; devise: string }) {
  const [choisi, setChoisi] = useState(jours.length - 1);
  const id = useId();
  const max = Math.max(1, ...jours.map((j) => j.montant));
  const pas = L / Math.max(1, jours.length);
  const utile = H - BAS - HAUT;
  const texte = (j: JourEncaisse) => `${jourCourt(j.jour)} : ${formaterMontant(j.montant, devise)}`;
  const courant = jours[Math.min(choisi, jours.length - 1)];

  function clavier(e: KeyboardEvent) {
    const d = e.key === 'ArrowLeft' ? -1 : e.key === 'ArrowRight' ? 1 : 0;
    if (!d) return;
    e.preventDefault();
    setChoisi((c) => Math.min(jours.length - 1, Math.max(0, c + d)));
  }

  return (
    <figure className="velmor-graphique">
      <figcaption className="velmor-graphique-titre">Encaissements des 14 derniers jours</figcaption>
      <svg
        viewBox={`0 0 ${L} ${H}`}
        role="img"
        aria-labelledby={`${id}-t`}
        aria-describedby={`${id}-d`}
        tabIndex={0}
        onKeyDown={clavier}
      >
        <title id={`${id}-t`}>Encaissements des 14 derniers jours</title>
        <desc id={`${id}-d`}>{jours.map(texte).join(' ; ')}</desc>
        <line x1={0} x2={L} y1={H - BAS} y2={H - BAS} className="velmor-graphique-axe" />
        {jours.map((j, i) => {
          const h = (j.montant / max) * utile;
          return (
            <g
              key={j.jour}
              className={i === choisi ? 'velmor-graphique-barre choisie' : 'velmor-graphique-barre'}
              data-jour={j.jour}
              onPointerEnter={() => setChoisi(i)}
              onPointerDown={() => setChoisi(i)}
            >
              <title>{texte(j)}</title>
              {/* The whole column is the target, so a small day is as easy to tap as a big one. */}
              <rect x={i * pas} y={0} width={pas} height={H} fill="transparent" />
              <rect x={i * pas + pas * 0.18} y={H - BAS - h} width={pas * 0.64} height={h} rx={2} />
              <text x={i * pas + pas / 2} y={H - 6} textAnchor="middle">
                {j.jour.slice(0, 2)}
              </text>
            </g>
          );
        })}
      </svg>
      <p className="velmor-graphique-valeur" aria-live="polite" data-testid="graphique-valeur">
        {courant ? texte(courant) : ''}
      </p>
    </figure>
  );
}
