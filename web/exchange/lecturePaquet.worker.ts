// Parses and checks a sync package off the main thread: a year of records is tens of megabytes of
// JSON, whose parse alone would freeze the page.
import { analyserPaquet } from './lecturePaquet';
import { messagesMembres, type MessageTravailleur } from './travailleur';

const envoyer = (m: MessageTravailleur) => self.postMessage(m);

self.onmessage = (ev: MessageEvent<string>) => {
  const r = analyserPaquet(ev.data);
  if ('erreur' in r) return envoyer({ type: 'echec', erreur: r.erreur });
  // Tables are opened, so each register's list comes in slices.
  for (const m of messagesMembres(r.paquet, 2)) envoyer(m);
  envoyer({ type: 'fin' });
};
