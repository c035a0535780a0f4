// Parses a backup file off the main thread: a 10,000-record backup is tens of megabytes of JSON
// whose parse alone would freeze the page for several hundred milliseconds.
import { lireEnveloppe } from './enveloppe';

self.onmessage = (ev: MessageEvent<string>) => {
  try {
    const e = lireEnveloppe(JSON.parse(ev.data));
    self.postMessage({ ok: true, enveloppe: e }, { transfer: [e.sel.buffer, e.iv.buffer, e.donnees.buffer] });
  } catch {
    self.postMessage({ ok: false });
  }
};
