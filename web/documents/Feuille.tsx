// One drawn A4 page of the preview: letterhead, title, a slice of the table, and on the last page
// the totals and the signature box.
import { forwardRef, type CSSProperties } from 'react';
import { texteOuVide } from '../texte';
import { aujourdhui } from '../engine/valeurs';
import { styleCellule as styleCelluleCss, type AlignementResolu } from './alignement';
import type { DescriptionDocument } from './description';
import { blocSignature, enTete } from './enTete';
import { libelleOrientation } from './orientation';

export interface FeuilleProps {
  d: DescriptionDocument;
  debut: number;
  fin: number;
  numero: number;
  total: number;
  derniere: boolean;
  /** The measuring copy: hooks for heights. */
  mesure?: boolean;
  /** Column widths in pixels: a fixed layout, the same on every page. */
  largeurs?: readonly number[];
}

const styleCellule = (a: Partial<AlignementResolu> | undefined, h: string, densite: string) =>
  styleCelluleCss(a, h, densite) as CSSProperties;

export const Feuille = forwardRef<HTMLDivElement, FeuilleProps>(function Feuille({ d, debut, fin, numero, total, derniere, mesure, largeurs }, ref) {
  const o = d.orientation ?? 'portrait';
  const paysage = o === 'landscape';
  const densite = d.densiteTableau ?? 'normal';
  const format = paysage ? 'A4 Paysage' : 'A4 Portrait';
  const hCol = (j: number) => d.alignements?.[j] ?? 'left';
  const fiche = d.typeDocument === 'fiche';
  const e = enTete({ ...d, dateDocument: d.dateDocument || aujourdhui() }, [`Format : ${format}`]);
  const b = blocSignature(d);

  return (
    <div ref={ref} className={`velmor-feuille ${paysage ? 'paysage' : 'portrait'}${mesure ? ' mesure' : ''}`} aria-hidden={mesure || undefined}>
      <div className="velmor-feuille-tete" data-mesure="tete">
        <div className="velmor-feuille-bande" />
        <div className="velmor-feuille-entete">
          <div>
            <div className="organisme">{e.organisme}</div>
            {e.niveaux.map((l, i) => (
              <div key={i} className="niveau">
                {l}
              </div>
            ))}
          </div>
          <div className="logo">{e.logo && <img src={e.logo} alt="Logo entreprise" />}</div>
          <div className="mentions">
            {e.mentions.map((l, i) => (
              <div key={i}>{l}</div>
            ))}
          </div>
        </div>
        <div className="velmor-feuille-titre">{d.titre}</div>
        <div className="velmor-feuille-soustitre">
          {`Format ${libelleOrientation(o)} (${paysage ? '297 × 210 mm' : '210 × 297 mm'})` +
            (d.entetes.length ? ` · ${d.entetes.length} colonnes` : '')}
        </div>
      </div>
      {d.entetes.length > 0 && (
        <table className={`velmor-feuille-table${fiche ? ' fiche' : ''}`} style={largeurs ? { tableLayout: 'fixed' } : undefined}>
          {largeurs && (
            <colgroup>
              {largeurs.map((l, j) => (
                <col key={j} style={{ width: l }} />
              ))}
            </colgroup>
          )}
          <thead data-mesure="entetes">
            <tr>
              {d.entetes.map((t, j) => (
                <th key={j} style={styleCellule(d.alignementsEntetes?.[j], hCol(j), densite)}>
                  {t}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {d.lignes.slice(debut, fin).map((ligne, k) => {
              const i = debut + k;
              return (
                <tr key={i} className={i % 2 === 1 ? 'zebre' : undefined}>
                  {d.entetes.map((_, j) => (
                    <td key={j} style={styleCellule(d.alignementsCellules?.[i]?.[j], hCol(j), densite)}>
                      {texteOuVide(ligne[j])}
                    </td>
                  ))}
                </tr>
              );
            })}
          </tbody>
          {derniere && d.ligneTotaux && d.ligneTotaux.length > 0 && (
            <tfoot data-mesure="totaux">
              <tr className="totaux">
                {d.entetes.map((_, j) => (
                  <td key={j} style={{ ...styleCellule(undefined, d.alignements?.[j] ?? (j === 0 ? 'left' : 'right'), densite) }}>
                    {texteOuVide(d.ligneTotaux![j])}
                  </td>
                ))}
              </tr>
            </tfoot>
          )}
        </table>
      )}
      {derniere && (
        <div className="velmor-feuille-signature" data-mesure="signature">
          <div className="lieu">{b.lieuDate}</div>
          <div className="fonction">{b.fonction}</div>
          {b.signature || b.cachet ? (
            <>
              <div className="images">
                {b.signature && <img src={b.signature} alt="Signature" className="signature" />}
                {b.cachet && <img src={b.cachet} alt="Cachet" className="cachet" />}
              </div>
              <div className="note">{b.mention}</div>
            </>
          ) : (
            <div className="place">{b.mention}</div>
          )}
          {b.nom && <div className="nom">{b.nom}</div>}
        </div>
      )}
      <div className="velmor-feuille-pied" data-mesure="pied">
        <span>{e.organisme}</span>
        <strong>{`${format} · Page ${numero} / ${total}`}</strong>
      </div>
    </div>
  );
});
