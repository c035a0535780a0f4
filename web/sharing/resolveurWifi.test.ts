import { expect, it, vi } from 'vitest';
import { MESSAGE_CONFLIT, type ConflitWifi } from './clientEquipe';
import { resolveurWifi } from './resolveurWifi';

const conflit = { table: 't', id: 'abcdefghijkl', local: {}, distant: {}, source: 'wifi', operation: {} } as ConflitWifi;

it.each([
  ['distant', { ok: true }, 'prendreVersionDistante', 'Conflit résolu sur abcdefghij (version distante appliquée).'],
  ['local', { ok: true }, 'garderVersionLocale', 'Conflit résolu sur abcdefghij (version locale conservée).'],
  ['local', { ok: false, conflit: true, message: MESSAGE_CONFLIT }, 'garderVersionLocale', MESSAGE_CONFLIT],
] as const)('choice %s with answer %o', async (choix, reponse, appel, message) => {
  const client = { garderVersionLocale: vi.fn(async () => reponse), prendreVersionDistante: vi.fn(async () => undefined) };
  expect(await resolveurWifi(client)(conflit, choix, 'awa')).toEqual({ etat: 'resolu', message });
  expect(client[appel]).toHaveBeenCalledWith(conflit);
});
