// A long step's label and, once known, how far it has gone.
export interface Etape {
  texte: string;
  fraction?: number;
}

export function Progression({ etape }: { etape: Etape }) {
  return (
    <div className="velmor-progression" role="status">
      <span>{etape.texte}</span>
      <progress max={1} value={etape.fraction} />
    </div>
  );
}
