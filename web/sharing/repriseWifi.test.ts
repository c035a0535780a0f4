import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { hoteNavigateur } from '../platform/navigateur';
import { remplacerHote } from '../platform/hoteCourant';
import type { CommandeWifi } from '../platform/hoteInterface';
import { db } from '../store/base';
import { baseVide } from '../test/store';
import { avisPortOccupe } from './hoteWifi';
import { etatWifiRepris } from './repriseWifi';

const actif = (port: number, extra: Record<string, unknown> = {}) => ({
  actif: true, ip: '192.168.1.20', port, url_base: `http://192.168.1.20:${port}`, sessions: [], revision: 2, ...extra,
});
const arrete = (extra: Record<string, unknown> = {}) => ({ actif: false, ip: '192.168.1.20', port: 0, url_base: '', sessions: [], revision: 0, ...extra });

/** The desktop host's sharing commands as scripted answers (JSON text, as the bridge hands them), recording the calls. */
function hote(etat: unknown, demarrage: unknown) {
  const appels: [CommandeWifi, Record<string, unknown>][] = [];
  remplacerHote({
    ...hoteNavigateur,
    genre: 'bureau',
    serveurWifi: async (commande, args) => {
      appels.push([commande, args]);
      const reponse = commande === 'etat_serveur_wifi' ? etat : demarrage;
      if (reponse instanceof Error) throw reponse;
      return JSON.stringify(reponse);
    },
  });
  return appels;
}

const journal = async () => (await db.journal.orderBy('horodatage').toArray()).map((e) => [e.utilisateur, e.action, e.cible, e.details]);

beforeEach(baseVide);
afterEach(() => remplacerHote(null));

describe('sharing at the window start', () => {
  it('starts again on the port kept by the host, with the current snapshot', async () => {
    const appels = hote(arrete({ port_a_reprendre: 47820 }), actif(47820));
    const etat = await etatWifiRepris([], 'awa');
    expect(etat).toMatchObject({ actif: true, port: 47820, url_base: 'http://192.168.1.20:47820' });
    expect(avisPortOccupe(etat)).toBeNull();
    expect(appels.map(([c, a]) => [c, a.port])).toEqual([['etat_serveur_wifi', undefined], ['demarrer_serveur_wifi', 47820]]);
    expect(JSON.parse(String(appels[1][1].snapshotJson))).toMatchObject({ comptes: [], tables: expect.any(Object) });
    expect(await journal()).toEqual([['awa', 'REPRISE_WIFI_LOCAL', 'http://192.168.1.20:47820', 'actif']]);
  });

  it('names the taken port and the new address when sharing had to move', async () => {
    hote(arrete({ port_a_reprendre: 47820 }), actif(47821, { port_occupe: 47820 }));
    const etat = await etatWifiRepris([], 'awa');
    expect(avisPortOccupe(etat)).toBe(
      'Le port 47820 est occupé : le partage Wi-Fi écoute maintenant sur http://192.168.1.20:47821. Les téléphones doivent rescanner le code QR.',
    );
    expect((await journal())[0]).toEqual(['awa', 'REPRISE_WIFI_LOCAL', 'http://192.168.1.20:47821', 'port 47820 occupé']);
  });

  it.each([
    ['already running (a reload)', actif(47820)],
    ['stopped by the owner', arrete()],
    ['kept on a port that is no port', arrete({ port_a_reprendre: 70000 })],
  ])('leaves sharing as it is when %s', async (_cas, statut) => {
    const appels = hote(statut, actif(47999));
    const etat = await etatWifiRepris([], 'awa');
    expect(etat.actif).toBe(statut.actif);
    expect(appels.map(([c]) => c)).toEqual(['etat_serveur_wifi']);
    expect(await journal()).toEqual([]);
  });

  it('says why when sharing cannot start again, and stays off', async () => {
    hote(arrete({ port_a_reprendre: 47820 }), new Error("Impossible d'ouvrir le port Wi-Fi local : aucun port libre"));
    const etat = await etatWifiRepris([], 'awa');
    expect(etat.actif).toBe(false);
    expect(etat.echec_reprise).toBe(
      "Le partage Wi-Fi n'a pas pu reprendre (Impossible d'ouvrir le port Wi-Fi local : aucun port libre) : relancez-le depuis Équipe & Wi-Fi.",
    );
  });
});
