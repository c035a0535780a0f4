// Parses and decrypts a backup file off the main thread: a 10,000-record backup is tens of megabytes
// of JSON, and its envelope and payload parses would each freeze the page for a long while.
import { dechiffrerEnveloppe, ELEMENTS_PAR_MESSAGE, lireEnveloppe, type DemandeLecture, type EnveloppeLue, type MessageLecture } from './enveloppe';

const envoyer = (m: MessageLecture, transfert: Transferable[] = []) => self.postMessage(m, { transfer: transfert });

self.onmessage = async (ev: MessageEvent<DemandeLecture>) => {
  let e: EnveloppeLue;
  try {
    e = lireEnveloppe(JSON.parse(ev.data.texte));
  } catch {
    envoyer({ type: 'echec' });
    return;
  }
  // Without WebCrypto here, the page decides what happens (it fails the same way as before).
  if (!globalThis.crypto?.subtle) {
    envoyer({ type: 'enveloppe', enveloppe: e }, [e.sel.buffer, e.iv.buffer, e.donnees.buffer]);
    return;
  }
  let payload;
  try {
    payload = await dechiffrerEnveloppe(e, ev.data.phrase, (texte) => envoyer({ type: 'etape', texte }));
  } catch {
    envoyer({ type: 'echec' });
    return;
  }
  // Long lists go in slices: the page deserialises each message in its own short task.
  for (const [cle, valeur] of Object.entries(payload)) {
    if (!Array.isArray(valeur) || valeur.length <= ELEMENTS_PAR_MESSAGE) {
      envoyer({ type: 'membre', cle, valeur });
      continue;
    }
    for (let i = 0; i < valeur.length; i += ELEMENTS_PAR_MESSAGE) {
      envoyer({ type: 'membre', cle, valeur: valeur.slice(i, i + ELEMENTS_PAR_MESSAGE), suite: i > 0 });
    }
  }
  envoyer({ type: 'fin' });
};
