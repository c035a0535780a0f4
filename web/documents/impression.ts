// The print path: the Android print service with the PDF, else the printable page in a hidden frame.
import { texteErreur } from '../texte';
import { imprimerPdfAndroid, pluginAndroid } from '../platform/android';
import type { ResultatDocument } from './description';
import { libelleCourtOrientation, type Orientation } from './orientation';

function imprimerFenetre(): ResultatDocument {
  try {
    window.print();
  } catch {
    /* nothing else to try */
  }
  return { ok: true, message: "Fenêtre d'impression ouverte." };
}

export async function imprimer(base64: string, html: string, titre: string, orientation: Orientation): Promise<ResultatDocument> {
  const plugin = pluginAndroid();
  if (plugin) {
    try {
      await imprimerPdfAndroid(plugin, { filename: `print-${Date.now()}.pdf`, base64, jobName: titre, orientation });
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
    Object.assign(cadre.style, { position: 'fixed', right: '0', bottom: '0', width: '0', height: '0', border: '0', visibility: 'hidden' });
    document.body.appendChild(cadre);
    const doc = cadre.contentWindow?.document;
    if (!doc) {
      cadre.remove();
      return imprimerFenetre();
    }
    doc.open();
    doc.write(html);
    doc.close();
    const f = cadre;
    setTimeout(() => {
      try {
        f.contentWindow!.focus();
        f.contentWindow!.print();
      } catch {
        imprimerFenetre();
      }
      setTimeout(() => f.remove(), 3000);
    }, 180);
    return { ok: true, message: "Aperçu d'impression A4 envoyé vers l'imprimante." };
  } catch {
    cadre?.remove();
    return imprimerFenetre();
  }
}
