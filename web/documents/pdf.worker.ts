// The PDF worker: owns pdfmake and the fonts so that long documents never freeze the page.
import { texteErreur } from '../texte';
import { rendreDefinition, rendreDescription, rendreRapport, type DemandePdf, type ReponsePdf } from './moteurPdf';

const portee = self as unknown as { onmessage: ((e: MessageEvent<DemandePdf>) => void) | null; postMessage(r: ReponsePdf): void };

portee.onmessage = async (e) => {
  const { id } = e.data;
  try {
    const d = e.data;
    const base64 = d.description
      ? await rendreDescription(d.description)
      : d.rapport
        ? await rendreRapport(d.rapport)
        : await rendreDefinition(d.definition ?? {});
    portee.postMessage({ id, ok: true, base64 });
  } catch (err) {
    portee.postMessage({ id, ok: false, message: texteErreur(err) });
  }
};
