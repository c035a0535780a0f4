// The launcher: the host finds "Edge" through App Paths (a stand-in that records its command
// line), opens the page in an app window on a profile of its own, lives as long as that
// window, and a second launch on the same data folder starts nothing more.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { NAVIGATEUR_FACTICE, attendre, cheminWindows, dossierTemporaire, lancerHote, registre } from './outils.mjs';

describe('the Windows launcher', () => {
  let tmp;

  before(() => {
    tmp = dossierTemporaire();
    registre('HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msedge.exe', cheminWindows(NAVIGATEUR_FACTICE));
  });

  after(() => tmp?.supprimer());

  test('--app with the secret in the fragment, --user-data-dir in the data folder; one instance', async () => {
    const trace = join(tmp.chemin, 'navigateur.txt');
    const fermeture = join(tmp.chemin, 'fenetre-fermee');
    const donnees = cheminWindows(join(tmp.chemin, 'donnees'));
    const env = { VELMOR_TRACE_NAVIGATEUR: cheminWindows(trace), VELMOR_ATTENTE_NAVIGATEUR: cheminWindows(fermeture) };
    const premier = lancerHote([`--data-dir=${donnees}`], env);
    const ligne = (await attendre(() => existsSync(trace) && readFileSync(trace, 'utf8'), 'la ligne de commande du navigateur', 60000)).trim();
    assert.match(ligne, /--app=http:\/\/127\.0\.0\.1:47810\/#hote=[0-9a-f]{64} /);
    assert.ok(ligne.includes(` --user-data-dir=${cheminWindows(join(tmp.chemin, 'donnees', 'navigateur'))} `), ligne);
    assert.ok(ligne.endsWith(' --no-first-run --no-default-browser-check'), ligne);

    // A second launch while the window is open: no second browser, a French explanation
    // (Wine without a display has no window to bring forward).
    const second = lancerHote([`--data-dir=${donnees}`], env);
    assert.notEqual(await second.fin, 0);
    assert.match(second.sortie(), /déjà ouvert/);
    assert.equal(readFileSync(trace, 'utf8').trim().split('\n').length, 1);

    // Closing the window ends the host.
    writeFileSync(fermeture, '');
    assert.equal(await premier.fin, 0, premier.sortie());
  });
});
