// Parses and checks a sync package off the main thread: a year of records is tens of megabytes of
// JSON, whose parse alone would freeze the page.
import { analyserPaquet, MESSAGE_PAQUET_INVALIDE } from './lecturePaquet';
import { messagesMembres, texteDe, type MessageTravailleur } from './travailleur';

const envoyer = (m: MessageTravailleur) => self.postMessage(m);

// A chosen file comes as a Blob, passed by reference: the page never holds its text.
self.onmessage = async (ev: MessageEvent<string | Blob>) => {
  let texte: string;
  try {
    texte = await texteDe(ev.data);
  } catch {
    return envoyer({ type: 'echec', erreur: MESSAGE_PAQUET_INVALIDE });
  }
  const r = analyserPaquet(texte);
  if ('erreur' in r) return envoyer({ type: 'echec', erreur: r.erreur });
  // Tables are opened, so each register's list comes in slices.
  for (const m of messagesMembres(r.paquet, 2)) envoyer(m);
  envoyer({ type: 'fin' });
};
