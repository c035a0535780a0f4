// The orientation selector of the register tools, the record view and the settings.
import { libelleCourtOrientation, type Orientation } from './orientation';

export function SelecteurOrientation({
  valeur,
  onChoisir,
  compact = false,
  recommande,
}: {
  valeur: Orientation;
  onChoisir: (o: Orientation) => void;
  /** Register tools and record view: smaller, without the recommendation. */
  compact?: boolean;
  recommande?: Orientation;
}) {
  return (
    <div
      role="group"
      aria-label="Orientation du document A4 (impression et PDF)"
      className={`velmor-orientation${compact ? ' compact' : ''}`}
    >
      <span>Orientation :</span>
      {(['portrait', 'landscape'] as const).map((o) => (
        <button
          key={o}
          type="button"
          className={`velmor-bouton${compact ? ' petit' : ''}${valeur === o ? ' primaire' : ''}`}
          aria-pressed={valeur === o}
          onClick={() => onChoisir(o)}
        >
          {libelleCourtOrientation(o)}
        </button>
      ))}
      {!compact && recommande && <span className="velmor-orientation-conseil">{`(Recommandé : ${libelleCourtOrientation(recommande)})`}</span>}
    </div>
  );
}
