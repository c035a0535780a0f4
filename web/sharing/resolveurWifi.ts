// The conflict dialog's resolver for conflicts a phone met on the sharing server.
import type { Resolveur } from '../exchange/resolution';
import { messageResolution } from '../exchange/resolution';
import type { ClientEquipe, ConflitWifi } from './clientEquipe';

/**
 * Either choice answers the server and drops the record's queued edits. A new conflict met while
 * keeping the local version reaches the list through the client's `surConflit`; this one is settled.
 */
export function resolveurWifi(client: Pick<ClientEquipe, 'garderVersionLocale' | 'prendreVersionDistante'>): Resolveur {
  return async (c, choix) => {
    const conflit = c as ConflitWifi;
    if (choix === 'distant') {
      await client.prendreVersionDistante(conflit);
      return { etat: 'resolu', message: messageResolution(c.id, 'distant') };
    }
    const r = await client.garderVersionLocale(conflit);
    return { etat: 'resolu', message: r.ok ? messageResolution(c.id, 'local') : (r.message ?? '') };
  };
}
