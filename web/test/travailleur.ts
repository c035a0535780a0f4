// A worker module run in-process behind a stand-in Worker that clones every message. The worker's
// `self` keeps the page's location: the transformed worker URL is resolved against it.
import { afterEach, beforeEach, vi } from 'vitest';

/** Installs the stand-in around each test; returns the kinds of message the worker sent, in order. */
export function travailleurFictif(charger: () => Promise<unknown>): string[] {
  const cote = { onmessage: null as ((ev: { data: unknown }) => void) | null, postMessage: (_m: unknown) => {}, location: window.location };
  const recus: string[] = [];
  class TravailleurFictif {
    onmessage: ((ev: { data: unknown }) => void) | null = null;
    onerror: ((ev: Event) => void) | null = null;
    constructor() {
      cote.postMessage = (m) => {
        recus.push((m as { type: string }).type);
        const copie = structuredClone(m);
        setTimeout(() => this.onmessage?.({ data: copie }));
      };
    }
    postMessage(m: unknown) {
      const copie = structuredClone(m);
      setTimeout(() => cote.onmessage?.({ data: copie }));
    }
    terminate() {}
  }

  beforeEach(async () => {
    recus.length = 0;
    vi.stubGlobal('self', cote);
    await charger();
    vi.stubGlobal('Worker', TravailleurFictif);
  });
  afterEach(() => vi.unstubAllGlobals());
  return recus;
}
