// Monochrome icons from ./icones; the dark theme inverts them through the stylesheet.
export function Icone({ nom, taille = 22 }: { nom: string; taille?: number }) {
  return <img className="velmor-icone" src={`./icones/${nom}.svg`} alt="" aria-hidden="true" width={taille} height={taille} />;
}
