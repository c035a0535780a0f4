// The printable A4 page: the document description drawn once more as self-contained HTML.
import { texteOuVide } from '../texte';
import { styleCellule, type AlignementResolu } from './alignement';
import { geometrie, type DescriptionDocument } from './description';
import { blocSignature, enTete } from './enTete';
import type { PlagePage } from './pagination';

const ENTITES: Readonly<Record<string, string>> = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

/** Text safe in element content and in quoted attributes (single quotes included). */
export function echapper(v: unknown): string {
  return texteOuVide(v).replace(/[&<>"']/g, (c) => ENTITES[c]);
}

function styleCelluleCss(a: Partial<AlignementResolu>, hDefaut: string, densite: string): string {
  const c = styleCellule(a, hDefaut, densite);
  return `text-align:${c.textAlign};vertical-align:${c.verticalAlign};padding:${c.padding}`;
}

/** Printed content height of an A4 sheet in millimetres, inside the page margins. */
export const hauteurUtileMm = (orientation: 'portrait' | 'landscape') =>
  (orientation === 'landscape' ? 210 : 297) - 2 * geometrie(orientation).margeCssMm;
/** Printed content width of an A4 sheet in millimetres, inside the page margins. */
export const largeurUtileMm = (orientation: 'portrait' | 'landscape') =>
  (orientation === 'landscape' ? 297 : 210) - 2 * geometrie(orientation).margeCssMm;

/**
 * The page as one flow, numbered by the engine in the page margin; or, given the sheets' row
 * ranges (for engines without page-margin boxes), one block per sheet, each with its own footer.
 */
export function pageImprimable(d: DescriptionDocument, feuilles?: readonly PlagePage[]): string {
  const orientation = d.orientation ?? 'portrait';
  const g = geometrie(orientation);
  const densite = d.densiteTableau ?? 'normal';
  const e = enTete(d);
  const paysage = orientation === 'landscape';
  const hCol = (j: number) => d.alignements?.[j] ?? 'left';

  const tete = d.entetes
    .map((t, j) => `<th style="${styleCelluleCss(d.alignementsEntetes?.[j] ?? {}, hCol(j), densite)}">${echapper(t)}</th>`)
    .join('');
  const ligne = (i: number) =>
    `<tr${i % 2 === 1 ? ' class="zebre"' : ''}>${d.entetes
      .map((_, j) => `<td style="${styleCelluleCss(d.alignementsCellules?.[i]?.[j] ?? {}, hCol(j), densite)}">${echapper(d.lignes[i][j])}</td>`)
      .join('')}</tr>`;
  const corps = (debut: number, fin: number) => Array.from({ length: fin - debut }, (_, k) => ligne(debut + k)).join('');
  // The totals close the body: a table footer would be repeated under every sheet by some engines.
  const totaux =
    d.ligneTotaux && d.ligneTotaux.length > 0
      ? `<tr class="totaux">${d.entetes
          .map((_, j) => `<td style="${styleCelluleCss({}, hCol(j), densite)}"><strong>${echapper(d.ligneTotaux![j])}</strong></td>`)
          .join('')}</tr>`
      : '';
  const tableau = (debut: number, fin: number, derniere: boolean) =>
    `<table><thead><tr>${tete}</tr></thead><tbody>${corps(debut, fin)}${derniere ? totaux : ''}</tbody></table>`;

  let signature = '';
  if (d.signable) {
    const b = blocSignature(d);
    const images =
      b.signature || b.cachet
        ? `<div class="images">${b.signature ? `<img src="${b.signature}" alt="Signature" class="signature">` : ''}${
            b.cachet ? `<img src="${b.cachet}" alt="Cachet" class="cachet">` : ''
          }</div><div class="note">${b.mention}</div>`
        : `<div class="place">${b.mention}</div>`;
    signature = `<div class="signature-bloc"><div>${echapper(b.lieuDate)}</div><div class="fonction">${echapper(b.fonction)}</div>${images}${
      b.nom ? `<div class="nom">${echapper(b.nom)}</div>` : ''
    }</div>`;
  }

  const mentions = e.mentions.map(echapper).join('<br>');
  const format = paysage ? 'A4 Paysage' : 'A4 Portrait';

  const haut = `<div class="bande"></div>
<div class="entete"><div class="organisme">${echapper(e.organisme)}</div><div>${e.logo ? `<img src="${e.logo}" alt="Logo" class="logo">` : ''}</div><div class="mentions">${mentions}</div></div>
<h1>${echapper(d.titre)}</h1>`;
  const pied = (numero: string) => `<div class="pied"><span></span><span>${format}${numero}</span></div>`;
  const corpsPage = feuilles?.length
    ? feuilles
        .map(([debut, fin], i) => {
          const derniere = i === feuilles.length - 1;
          return `<div class="feuille-imprimee">${i === 0 ? haut : ''}
${tableau(debut, fin, derniere)}
${derniere ? signature : ''}
${pied(` · Page ${i + 1} / ${feuilles.length}`)}</div>`;
        })
        .join('\n')
    : `${haut}
${tableau(0, d.lignes.length, true)}
${signature}
${pied('')}`;

  // Page numbers go in the page margin, where the engine counts pages; a number in the flowing page
  // would claim "1 / 1" on every sheet. Engines without margin boxes get the page cut into sheets.
  const marge = feuilles?.length
    ? ''
    : `@bottom-right{content:"${format} · Page " counter(page) " / " counter(pages);font:10.5px Inter,Arial,sans-serif;color:#5A6070}`;
  return `<!DOCTYPE html><html lang="fr"><head><meta charset="UTF-8"><title>${echapper(d.titre)}</title><style>
@page{size:A4 ${orientation};margin:${g.margeCssMm}mm;${marge}}
body{font-family:Inter,Arial,sans-serif;color:#111318;background:#fff;margin:0;padding:0;-webkit-print-color-adjust:exact;print-color-adjust:exact}
.bande{height:5px;background:linear-gradient(90deg,#1D3F91 0 74%,#E8A808 74% 100%);margin-bottom:10px}
.entete{display:grid;grid-template-columns:1fr auto 1fr;gap:14px;align-items:center;padding-bottom:12px;border-bottom:2px solid #1D3F91;margin-bottom:16px}
.organisme{font-weight:800;color:#1D3F91;font-size:15px}
.logo{max-height:54px;max-width:110px;object-fit:contain}
.mentions{text-align:right;font-size:11.5px;color:#334155;white-space:pre-line}
h1{text-align:center;font-size:16px;text-transform:uppercase;margin:0 0 14px}
table{width:100%;border-collapse:collapse;border:1pt solid #64748B;table-layout:auto;font-size:${paysage ? 11 : 12}px}
thead{display:table-header-group}
tr{break-inside:avoid;page-break-inside:avoid}
th{background:#1D3F91;color:#fff;border:0.75pt solid #93A8D8;overflow-wrap:anywhere}
td{border:0.75pt solid #94A3B8;overflow-wrap:anywhere}
tr.zebre{background:#F8FAFC}
tr.totaux{background:#E4E7EC}
.feuille-imprimee{min-height:${hauteurUtileMm(orientation) - 1}mm;display:flex;flex-direction:column;break-after:page;page-break-after:always}
.feuille-imprimee:last-child{break-after:auto;page-break-after:auto}
.feuille-imprimee .pied{margin-top:auto}
.signature-bloc{margin-top:24px;margin-left:auto;width:270px;text-align:center;font-size:12px;break-inside:avoid;page-break-inside:avoid}
.fonction{font-weight:700;margin-top:4px}
.images{display:flex;justify-content:center;gap:12px;margin:8px 0}
.signature{max-height:66px;max-width:130px}
.cachet{max-height:76px;max-width:76px}
.note{font-size:10px;font-style:italic;color:#64748B}
.place{font-size:11px;color:#64748B;margin:26px 0 34px}
.nom{font-weight:800;color:#1D3F91;margin-top:6px}
.pied{margin-top:20px;padding-top:8px;border-top:1px solid #CBD5E1;display:flex;justify-content:space-between;font-size:10.5px;color:#5A6070}
</style></head><body>
${corpsPage}
</body></html>`;
}
