// The real desktop window under Xvfb, driven through WebKitWebDriver.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { DIST, HOTE, Session, attendre, preparerBureau, processusHote } from './outils.mjs';

const CSP =
  "default-src 'self' data: blob:; script-src 'self'; worker-src 'self'; style-src 'self' 'unsafe-inline'; " +
  "img-src 'self' data: blob:; font-src 'self' data:; connect-src 'self' http://127.0.0.1:* http://localhost:*; " +
  "object-src 'none'; base-uri 'none'";

describe('desktop window', () => {
  let tmp;
  let pilote;
  let maison;
  let traceOuverture;

  let bureau;

  before(async () => {
    bureau = await preparerBureau({ ouvreur: true });
    ({ tmp, pilote, maison, traceOuverture } = bureau);
  });

  after(async () => {
    await bureau?.fermer();
  });

  test('the page starts in a secure context, with the bridge, the security policy and the window size', async () => {
    const donnees = join(tmp.chemin, 'profil-demarrage');
    const session = await Session.ouvrir(pilote, donnees);
    try {
      const etat = await session.executerAsync(`
        const reponse = await fetch('index.html');
        const script = document.querySelector('script[src]');
        const typeScript = script ? (await fetch(script.src)).headers.get('content-type') : null;
        return {
          url: location.href,
          contexteSur: window.isSecureContext,
          subtle: typeof crypto.subtle?.digest === 'function',
          uuid: typeof crypto.randomUUID === 'function',
          invoke: typeof window.__VELMOR_HOTE__?.invoke,
          gele: Object.isFrozen(window.__VELMOR_HOTE__),
          remplacable: (() => { try { window.__VELMOR_HOTE__ = null; } catch { } return window.__VELMOR_HOTE__ === null; })(),
          csp: reponse.headers.get('content-security-policy'),
          typeHtml: reponse.headers.get('content-type'),
          typeScript,
          absent: (await fetch('absent.js')).status,
        };`);
      assert.deepEqual(etat, {
        url: 'velmor://app/index.html',
        contexteSur: true,
        subtle: true,
        uuid: true,
        invoke: 'function',
        gele: true,
        remplacable: false,
        csp: CSP,
        typeHtml: 'text/html; charset=utf-8',
        typeScript: 'application/javascript; charset=utf-8',
        absent: 404,
      });

      // 1200 × 800 at first; never smaller than 360 × 560.
      const initiale = await session.commande('GET', '/window/rect');
      assert.deepEqual([initiale.width, initiale.height], [1200, 800]);
      const reduite = await session.commande('POST', '/window/rect', { width: 200, height: 200 });
      assert.deepEqual([reduite.width, reduite.height], [360, 560]);
    } finally {
      await session.fermer();
    }
  });

  test('store data and session storage across a restart', async () => {
    const donnees = join(tmp.chemin, 'profil-persistance');
    let session = await Session.ouvrir(pilote, donnees);
    try {
      await session.executerAsync(`
        const base = await new Promise((ok, ko) => {
          const r = indexedDB.open('velmor-e2e', 1);
          r.onupgradeneeded = () => r.result.createObjectStore('fiches', { keyPath: 'id' });
          r.onsuccess = () => ok(r.result);
          r.onerror = () => ko(r.error);
        });
        await new Promise((ok, ko) => {
          const t = base.transaction('fiches', 'readwrite');
          t.objectStore('fiches').put({ id: 1, nom: 'Bière pression 33 cl' });
          t.oncomplete = ok;
          t.onerror = () => ko(t.error);
        });
        base.close();
        sessionStorage.setItem('velmor-session-uid', 'compte-1');`);
      await session.rafraichir();
      assert.equal(await session.executer(`return sessionStorage.getItem('velmor-session-uid');`), 'compte-1');
    } finally {
      await session.fermer();
    }

    session = await Session.ouvrir(pilote, donnees);
    try {
      const relu = await session.executerAsync(`
        const base = await new Promise((ok, ko) => {
          const r = indexedDB.open('velmor-e2e', 1);
          r.onsuccess = () => ok(r.result);
          r.onerror = () => ko(r.error);
        });
        const fiche = await new Promise((ok, ko) => {
          const r = base.transaction('fiches').objectStore('fiches').get(1);
          r.onsuccess = () => ok(r.result);
          r.onerror = () => ko(r.error);
        });
        base.close();
        return { fiche, session: sessionStorage.getItem('velmor-session-uid') };`);
      assert.deepEqual(relu, { fiche: { id: 1, nom: 'Bière pression 33 cl' }, session: null });
    } finally {
      await session.fermer();
    }
  });

  test('bridge commands: file, WhatsApp link, refusals, sharing server', async () => {
    const donnees = join(tmp.chemin, 'profil-commandes');
    const session = await Session.ouvrir(pilote, donnees);
    try {
      const octets = Buffer.from([0x25, 0x50, 0x44, 0x46, 0x00, 0xff, 0x0a, 0xe9]);
      const base64 = octets.toString('base64').replace(/(.{4})/g, '$1\r\n');
      const enregistre = await session.invoquer('enregistrer_fichier_local', {
        dossierApp: 'VELMOR Kadro Pro',
        nomFichier: 'Récapitulatif été (2024).pdf',
        contenuBase64: base64,
        ouvrirApres: true,
      });
      const attendu = join(maison, 'Documents', 'VELMOR Kadro Pro', 'R_capitulatif _t_ _2024_.pdf');
      assert.deepEqual(enregistre, { ok: true, valeur: attendu });
      assert.deepEqual(readFileSync(attendu), octets);

      const lien = 'https://wa.me/2250700000000?text=Addition%20table%204%26x%3D1';
      assert.deepEqual(await session.invoquer('ouvrir_url_externe', { url: lien }), { ok: true, valeur: null });
      const ouvertures = await attendre(() => {
        const lignes = existsSync(traceOuverture) ? readFileSync(traceOuverture, 'utf8').trim().split('\n') : [];
        return lignes.length >= 2 && lignes.map((l) => JSON.parse(l));
      }, 'les deux ouvertures');
      assert.deepEqual(ouvertures.sort(), [[attendu], [lien]].sort());

      const refus = {
        inconnue: await session.invoquer('commande_inexistante', {}),
        majuscules: await session.invoquer('ouvrir_url_externe', { url: 'HTTPS://WA.ME/225' }),
        manquant: await session.invoquer('ouvrir_url_externe', {}),
        base64: await session.invoquer('enregistrer_fichier_local', {
          dossierApp: 'x', nomFichier: 'y.pdf', contenuBase64: 'ab-_', ouvrirApres: false,
        }),
        port: await session.invoquer('demarrer_serveur_wifi', { port: 1.5, snapshotJson: '{}' }),
      };
      assert.deepEqual(refus, {
        inconnue: { ok: false, message: 'Commande inconnue : commande_inexistante' },
        majuscules: {
          ok: false,
          message: 'Adresse refusée : seuls les liens WhatsApp commençant par « https://wa.me/ » peuvent être ouverts',
        },
        manquant: { ok: false, message: 'Argument manquant pour ouvrir_url_externe : url' },
        base64: { ok: false, message: 'Caractère base64 invalide' },
        port: { ok: false, message: 'Argument invalide pour demarrer_serveur_wifi : port doit être un entier de 0 à 65535' },
      });

      // The sharing commands answer through the same bridge (objects arrive as JSON text),
      // and the server hands out the page's files from the same embedded table.
      const etatServeur = await session.invoquer('etat_serveur_wifi', {});
      assert.equal(etatServeur.ok, true);
      assert.equal(JSON.parse(etatServeur.valeur).actif, false);
      const demarre = await session.invoquer('demarrer_serveur_wifi', { port: 0, snapshotJson: '{}' });
      assert.equal(demarre.ok, true, demarre.message);
      const { port, actif } = JSON.parse(demarre.valeur);
      assert.equal(actif, true);
      try {
        const icone = await fetch(`http://127.0.0.1:${port}/favicon.svg`);
        assert.equal(icone.headers.get('content-type'), 'image/svg+xml');
        assert.deepEqual(Buffer.from(await icone.arrayBuffer()), readFileSync(join(DIST, 'favicon.svg')));
      } finally {
        assert.deepEqual(await session.invoquer('arreter_serveur_wifi', {}), { ok: true, valeur: null });
      }

      // Another page loaded in the view cannot reach the host.
      await session.naviguer('data:text/html,<p>autre page</p>');
      const depuisAutrePage = await session.commande('POST', '/execute/async', {
        script: `const terminer = arguments[0];
          const pont = typeof window.__VELMOR_HOTE__;
          window.webkit.messageHandlers.velmor
            .postMessage(JSON.stringify({ commande: 'ouvrir_url_externe', args: { url: 'https://wa.me/1' } }))
            .then(() => terminer({ pont, ok: true }), (e) => terminer({ pont, ok: false, message: e.message }));`,
        args: [],
      });
      assert.deepEqual(depuisAutrePage, {
        pont: 'undefined',
        ok: false,
        message: "Commande refusée : cette page n'est pas celle de l'application",
      });
      await session.naviguer('velmor://app/index.html');
      await session.attendrePage();
    } finally {
      await session.fermer();
    }
  });

  test('start-up failures are reported in French', async () => {
    const lancerSeul = (args, env = process.env) =>
      new Promise((ok) => {
        const hote = spawn(HOTE, args, { env, stdio: ['ignore', 'ignore', 'pipe'] });
        let erreur = '';
        hote.stderr.on('data', (d) => (erreur += d));
        hote.on('exit', (code) => ok({ code, erreur }));
      });
    const entete = "Erreur au démarrage de l'application VELMOR\n";
    const donnees = join(tmp.chemin, 'profil-instance');
    const sansEcran = { ...process.env };
    delete sansEcran.DISPLAY;
    delete sansEcran.WAYLAND_DISPLAY;

    const session = await Session.ouvrir(pilote, donnees);
    try {
      assert.deepEqual(
        {
          seconde: await lancerSeul([`--data-dir=${donnees}`]),
          sansEcran: await lancerSeul([`--data-dir=${join(tmp.chemin, 'profil-sans-ecran')}`], sansEcran),
          option: await lancerSeul(['--inconnue']),
        },
        {
          seconde: { code: 1, erreur: `${entete}VELMOR Kadro Pro est déjà ouvert avec ce dossier de données : ${donnees}\n` },
          sansEcran: {
            code: 1,
            erreur: `${entete}Aucun affichage graphique (DISPLAY) : sans écran, lancez l'application sous Xvfb, par exemple « xvfb-run -a velmor-kadro-pro ».\n`,
          },
          option: { code: 1, erreur: `${entete}Option inconnue : --inconnue\n` },
        },
      );
      // The first window is untouched.
      await session.attendrePage();
    } finally {
      await session.fermer();
    }
  });

  test('without --automation, the inspector variables do not reach the web processes', async () => {
    const donnees = join(tmp.chemin, 'profil-inspecteur');
    const hote = spawn(HOTE, [`--data-dir=${donnees}`], {
      env: { ...process.env, HOME: maison, WEBKIT_INSPECTOR_SERVER: '127.0.0.1:1', WEBKIT_INSPECTOR_HTTP_SERVER: '127.0.0.1:2' },
      stdio: 'ignore',
    });
    try {
      const enfants = await attendre(() => {
        const trouves = [];
        for (const pid of processusHote(donnees)) {
          for (const ligne of readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').trim().split(/\s+/)) {
            // Before exec a child still shows its parent's original environment block.
            if (ligne && readFileSync(`/proc/${ligne}/comm`, 'utf8').startsWith('WebKit')) trouves.push(Number(ligne));
          }
        }
        return trouves.length > 0 && trouves;
      }, 'un processus web de la fenêtre');
      for (const pid of enfants) {
        const environnement = readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0');
        assert.ok(!environnement.some((v) => v.startsWith('WEBKIT_INSPECTOR')), `processus ${pid}`);
      }
    } finally {
      const fin = new Promise((ok) => hote.on('exit', ok));
      hote.kill('SIGTERM');
      await fin;
    }
  });
});
