// The printable A4 page: the document description drawn once more as self-contained HTML.
import { texteOuVide } from '../texte';
import { styleCellule, type AlignementResolu } from './alignement';
import { geometrie, type DescriptionDocument } from './description';
import { blocSignature, enTete } from './enTete';

const ENTITES: Readonly<Record<string, string>> = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

/** Text safe in element content and in quoted attributes (single quotes included). */
export function echapper(v: unknown): string {
  return texteOuVide(v).replace(/[&<>"']/g, (c) => ENTITES[c]);
}

function styleCelluleCss(a: Partial<AlignementResolu>, hDefaut: string, densite: string): string {
  const c = styleCellule(a, hDefaut, densite);
  return `text-align:${c.textAlign};vertical-align:${c.verticalAlign};padding:${c.padding}`;
}

export function pageImprimable(d: DescriptionDocument): string {
  const orientation = d.orientation ?? 'portrait';
  const g = geometrie(orientation);
  const densite = d.densiteTableau ?? 'normal';
  const e = enTete(d);
  const paysage = orientation === 'landscape';
  const hCol = (j: number) => d.alignements?.[j] ?? 'left';

  const tete = d.entetes
    .map((t, j) => `<th style="${styleCelluleCss(d.alignementsEntetes?.[j] ?? {}, hCol(j), densite)}">${echapper(t)}</th>`)
    .join('');
  const corps = d.lignes
    .map(
      (ligne, i) =>
        `<tr>${d.entetes
          .map((_, j) => `<td style="${styleCelluleCss(d.alignementsCellules?.[i]?.[j] ?? {}, hCol(j), densite)}">${echapper(ligne[j])}</td>`)
          .join('')}</tr>`,
    )
    .join('');
  const totaux =
    d.ligneTotaux && d.ligneTotaux.length > 0
      ? `<tfoot><tr class="totaux">${d.entetes
          .map((_, j) => `<td style="${styleCelluleCss({}, hCol(j), densite)}"><strong>${echapper(d.ligneTotaux![j])}</strong></td>`)
          .join('')}</tr></tfoot>`
      : '';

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

  // Page numbers go in the page margin, where the engine counts pages (engines without margin
  // boxes print none); a number in the flowing page would claim "1 / 1" on every sheet.
  return `<!DOCTYPE html><html lang="fr"><head><meta charset="UTF-8"><title>${echapper(d.titre)}</title><style>
@page{size:A4 ${orientation};margin:${g.margeCssMm}mm;@bottom-right{content:"${format} · Page " counter(page) " / " counter(pages);font:10.5px Inter,Arial,sans-serif;color:#5A6070}}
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
tbody tr:nth-child(even){background:#F8FAFC}
tr.totaux{background:#E4E7EC}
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
<div class="bande"></div>
<div class="entete"><div class="organisme">${echapper(e.organisme)}</div><div>${e.logo ? `<img src="${e.logo}" alt="Logo" class="logo">` : ''}</div><div class="mentions">${mentions}</div></div>
<h1>${echapper(d.titre)}</h1>
<table><thead><tr>${tete}</tr></thead><tbody>${corps}</tbody>${totaux}</table>
${signature}
<div class="pied"><span></span><span>${format}</span></div>
</body></html>`;
}
