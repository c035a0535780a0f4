// The desktop host's command bridge. The host injects a frozen `window.__VELMOR_HOTE__` at document
// start; this is the only module that touches it.

interface PontHote {
  invoke(commande: string, args?: Record<string, unknown>): Promise<unknown>;
}

function pont(): PontHote | null {
  if (typeof window === 'undefined') return null;
  const h = (window as unknown as { __VELMOR_HOTE__?: unknown }).__VELMOR_HOTE__;
  return h && typeof (h as PontHote).invoke === 'function' ? (h as PontHote) : null;
}

/** Checked at each call: the bridge may appear after the page module loaded. */
export function hotePresent(): boolean {
  return pont() !== null;
}

export async function invoquerHote<T = unknown>(commande: string, args: Record<string, unknown> = {}): Promise<T> {
  const h = pont();
  if (!h) throw new Error('Hôte de bureau absent.');
  return (await h.invoke(commande, args)) as T;
}

