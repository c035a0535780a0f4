// Parses and decrypts a backup file off the main thread: a 10,000-record backup is tens of megabytes
// of JSON, and its envelope and payload parses would each freeze the page for a long while.
import { dechiffrerEnveloppe, lireEnveloppe, type EnveloppeLue } from './enveloppe';
import { messagesMembres, texteDe, type DemandeLecture, type MessageLecture } from './travailleur';

const envoyer = (m: MessageLecture, transfert: Transferable[] = []) => self.postMessage(m, { transfer: transfert });

self.onmessage = async (ev: MessageEvent<DemandeLecture>) => {
  let e: EnveloppeLue;
  try {
    e = lireEnveloppe(JSON.parse(await texteDe(ev.data.contenu)));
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
  for (const m of messagesMembres(payload)) envoyer(m);
  envoyer({ type: 'fin' });
};
