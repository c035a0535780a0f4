// The print path: the system's print service with the PDF where the host has one, else the printable
// page in a hidden frame.
import { texteErreur } from '../texte';
import { hoteCourant } from '../platform/hoteCourant';
import type { ResultatDocument } from './description';
import { feuillesImpression, largeurImpression, margesDePage, mesurerImpression } from './feuillesImpression';
import type { PlagePage } from './pagination';
import { libelleCourtOrientation, type Orientation } from './orientation';

function imprimerFenetre(): ResultatDocument {
  try {
    window.print();
  } catch {
    /* nothing else to try */
  }
  return { ok: true, message: "Fenêtre d'impression ouverte." };
}

/**
 * Where the engine has no page-margin boxes, lays the page out at print width, measures it and
 * writes it again cut into numbered sheets.
 */
function feuilleter(cadre: HTMLIFrameElement, page: (feuilles?: readonly PlagePage[]) => string, orientation: Orientation): boolean {
  const doc = cadre.contentDocument;
  if (!doc || margesDePage(doc)) return false;
  const mesures = mesurerImpression(doc);
  if (!mesures) return false;
  doc.open();
  doc.write(page(feuillesImpression(mesures, orientation)));
  doc.close();
  return true;
}

export async function imprimer(
  base64: string,
  page: (feuilles?: readonly PlagePage[]) => string,
  titre: string,
  orientation: Orientation,
): Promise<ResultatDocument> {
  const imprimerPdf = hoteCourant().imprimerPdf;
  if (imprimerPdf) {
    try {
      await imprimerPdf({ base64, titre, orientation });
      return { ok: true, message: `Service d'impression Android ouvert (${libelleCourtOrientation(orientation)}).` };
    } catch (e) {
      return { ok: false, message: `Impression Android impossible : ${texteErreur(e)}` };
    }
  }
  let cadre: HTMLIFrameElement | null = null;
  try {
    cadre = document.createElement('iframe');
    cadre.setAttribute('aria-hidden', 'true');
    cadre.title = titre;
    // Laid out at the printed width, so that rows can be measured; hidden all the same.
    Object.assign(cadre.style, {
      position: 'fixed', right: '0', bottom: '0', width: largeurImpression(orientation), height: '10px', border: '0', visibility: 'hidden',
    });
    document.body.appendChild(cadre);
    const doc = cadre.contentWindow?.document;
    if (!doc) {
      cadre.remove();
      return imprimerFenetre();
    }
    doc.open();
    doc.write(page());
    doc.close();
    const f = cadre;
    setTimeout(() => {
      let feuillete = false;
      try {
        feuillete = feuilleter(f, page, orientation);
      } catch {
        /* the flowing page prints unnumbered */
      }
      // The page written again gets a moment to lay out its images.
      setTimeout(() => {
        try {
          f.contentWindow!.focus();
          f.contentWindow!.print();
        } catch {
          imprimerFenetre();
        }
        setTimeout(() => f.remove(), 3000);
      }, feuillete ? 120 : 0);
    }, 180);
    return { ok: true, message: "Aperçu d'impression A4 envoyé vers l'imprimante." };
  } catch {
    cadre?.remove();
    return imprimerFenetre();
  }
}
