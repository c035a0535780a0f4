// The real window starts the sharing server through the bridge; a device then talks to it
// over HTTP on 127.0.0.1.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { Session, preparerBureau } from './outils.mjs';

const MARQUEUR = '<meta name="velmor-wifi-host" content="1" />';

function portLibre() {
  return new Promise((ok) => {
    const s = createServer().listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => ok(port));
    });
  });
}

const snapshot = {
  app_nom: 'VELMOR Kadro Pro',
  app_version: '1.0.0',
  identifiant_paquet: 'com.velmor.kadro_pro',
  structure: { nomOrganisme: 'Maquis Le Baobab' },
  comptes: [
    {
      id: 'c1', identifiant: 'caisse', nom_complet: 'Awa Caisse', role: 'operateur', actif: true,
      sel_hex: '00', pin_hash_hex: 'ab'.repeat(32), mot_de_passe_hash_hex: '', premier_acces: false,
    },
  ],
  invitations: [],
  tables: { module1: [{ id: 'r1', designation: 'Bière', version_enregistrement: 1 }] },
  tombstones: [],
};

describe('sharing server from the window', () => {
  let bureau;
  let tmp;
  let pilote;

  before(async () => {
    bureau = await preparerBureau({ env: { VELMOR_WIFI_ECOUTE: '127.0.0.1' } });
    ({ tmp, pilote } = bureau);
  });

  after(async () => {
    await bureau?.fermer();
  });

  test('starts, serves a device, revokes its session, stops', async () => {
    const session = await Session.ouvrir(pilote, join(tmp.chemin, 'profil'));
    try {
      const port = await portLibre();
      const demarre = await session.invoquer('demarrer_serveur_wifi', { port, snapshotJson: JSON.stringify(snapshot) });
      assert.equal(demarre.ok, true, demarre.message);
      const statut = JSON.parse(demarre.valeur);
      assert.equal(statut.actif, true);
      assert.equal(statut.port, port);
      const base = `http://127.0.0.1:${port}`;

      const avant = Date.now();
      const { heure_ms, ...info } = await (await fetch(`${base}/api/wifi/info`)).json();
      assert.deepEqual(info, {
        mode_principal: true, app_nom: 'VELMOR Kadro Pro', app_version: '1.0.0',
        structure_nom: 'Maquis Le Baobab', revision: 2,
      });
      // The host's clock, which phones stamp their records with.
      assert.ok(heure_ms >= avant - 1000 && heure_ms <= Date.now() + 1000, String(heure_ms));
      // The embedded page, marked for secondary devices.
      const page = await (await fetch(`${base}/rejoindre-equipe?invite=ABC`)).text();
      assert.ok(page.includes(`${MARQUEUR}</head>`), page.slice(0, 300));

      const login = await (await fetch(`${base}/api/wifi/login`, {
        method: 'POST',
        body: JSON.stringify({ identifiant: 'Caisse', pin_hash_hex: 'ab'.repeat(32), device_label: 'Téléphone bar' }),
      })).json();
      assert.equal(login.ok, true, login.erreur);
      assert.equal(login.compte.pin_hash_hex, undefined);

      const etat = JSON.parse((await session.invoquer('etat_serveur_wifi', {})).valeur);
      assert.deepEqual(etat.sessions.map((s) => s.device_label), ['Téléphone bar']);
      const fichier = join(tmp.chemin, 'donnees', 'VELMOR', 'com.velmor.kadro_pro', 'wifi_state.json');
      assert.equal(JSON.parse(readFileSync(fichier, 'utf8')).sessions[0].token, login.token);

      assert.deepEqual(await session.invoquer('revoquer_session_wifi', { token: login.token }), { ok: true, valeur: null });
      const refus = await fetch(`${base}/api/wifi/snapshot`, { headers: { Authorization: `Bearer ${login.token}` } });
      assert.equal(refus.status, 401);
      assert.deepEqual(await refus.json(), { ok: false, erreur: 'Session révoquée par le Propriétaire.' });

      assert.deepEqual(await session.invoquer('arreter_serveur_wifi', {}), { ok: true, valeur: null });
      await assert.rejects(fetch(`${base}/api/wifi/info`));
      assert.equal(JSON.parse((await session.invoquer('etat_serveur_wifi', {})).valeur).url_base, '');
    } finally {
      await session.fermer();
    }
  });
});
