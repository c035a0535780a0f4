// Helpers of the Windows tests: the cross-built programs run under Debian's Wine in a scratch
// prefix whose home (and so Documents folder) is a scratch folder too.
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const racineProjet = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const CONSTRUCTION = process.env.VELMOR_BUILD_WINDOWS ?? join(racineProjet, 'build-windows');
export const HOTE_EXE = join(CONSTRUCTION, 'src', 'main', 'velmor-kadro-pro.exe');
export const NAVIGATEUR_FACTICE = join(CONSTRUCTION, 'tests', 'navigateur_factice.exe');
export const INSTALLATEUR = join(CONSTRUCTION, 'VELMOR-Kadro-Pro-Setup.exe');
export const PORT_HOTE = 47810;

/**
 * The Wine environment: the one the runner prepared (VELMOR_WINEPREFIX, VELMOR_WINE_HOME), else
 * a new one for this file. No Mono or Gecko look-ups, no menu files.
 */
export function environnementWine() {
  let prefixe = process.env.VELMOR_WINEPREFIX;
  let maison = process.env.VELMOR_WINE_HOME;
  if (!prefixe || !maison) {
    const tmp = mkdtempSync(join(tmpdir(), 'velmor-wine-'));
    prefixe = join(tmp, 'prefixe');
    maison = join(tmp, 'maison');
    mkdirSync(maison, { recursive: true });
    process.env.VELMOR_WINEPREFIX = prefixe;
    process.env.VELMOR_WINE_HOME = maison;
  }
  return {
    ...process.env,
    HOME: maison,
    WINEPREFIX: prefixe,
    WINEDEBUG: '-all',
    WINEDLLOVERRIDES: 'mscoree,mshtml=;winemenubuilder.exe=d',
  };
}

/** A Unix path as Windows programs under Wine see it (the Z: drive maps /). */
export function cheminWindows(chemin) {
  return 'Z:' + chemin.replaceAll('/', '\\');
}

/** Runs a Windows program to its end; answers its output with Windows line ends removed. */
export function wine(programme, args = [], options = {}) {
  return execFileSync('wine', [programme, ...args], { env: environnementWine(), encoding: 'utf8', timeout: 120000, ...options }).replaceAll('\r', '');
}

/** Waits until every Windows process of the prefix has ended (an uninstaller's copy, for one). */
export function attendreWineserver() {
  execFileSync('wineserver', ['-w'], { env: environnementWine(), timeout: 120000 });
}

/** Writes a default value under a registry key of the prefix. */
export function registre(cle, valeur) {
  wine('reg', ['add', cle, '/ve', '/d', valeur, '/f']);
}

import { dossierTemporaire } from '../desktop/outils.mjs';

export { dossierTemporaire };

/**
 * A scratch prefix (booted here, about ten seconds) for this process and the programs it starts;
 * `fermer` ends the prefix's Windows processes and removes it.
 */
export function preparerPrefixe() {
  const tmp = dossierTemporaire('velmor-wine-');
  process.env.VELMOR_WINEPREFIX = join(tmp.chemin, 'prefixe');
  process.env.VELMOR_WINE_HOME = join(tmp.chemin, 'maison');
  mkdirSync(process.env.VELMOR_WINE_HOME, { recursive: true });
  const env = environnementWine();
  execFileSync('wineboot', ['-i'], { env, stdio: 'inherit', timeout: 120000 });
  return {
    env,
    fermer: () => {
      try {
        execFileSync('wineserver', ['-k'], { env });
      } catch {
        // already gone
      }
      tmp.supprimer();
    },
  };
}

/**
 * Starts the host with `args` and answers { processus, sortie(), fin } where `fin` settles with the
 * exit code. Standard input stays open: with --print-address the host ends when it is closed.
 */
export function lancerHote(args, env = {}) {
  if (!existsSync(HOTE_EXE)) throw new Error(`${HOTE_EXE} manquant : construisez d'abord (make windows).`);
  const processus = spawn('wine', [HOTE_EXE, ...args], { env: { ...environnementWine(), ...env }, stdio: ['pipe', 'pipe', 'pipe'] });
  let sortie = '';
  processus.stdout.on('data', (d) => (sortie += d.toString().replaceAll('\r', '')));
  processus.stderr.on('data', (d) => (sortie += d.toString().replaceAll('\r', '')));
  const fin = new Promise((ok) => processus.on('exit', (code) => ok(code)));
  return { processus, sortie: () => sortie, fin };
}

/** Starts the host in test mode and waits for the address it prints. */
export async function demarrerHoteTest(dossierDonnees) {
  const hote = lancerHote(['--print-address', `--data-dir=${cheminWindows(dossierDonnees)}`]);
  const adresse = await attendre(() => /http:\/\/127\.0\.0\.1:\d+\/#hote=[0-9a-f]{64}/.exec(hote.sortie())?.[0], "l'adresse du serveur local", 60000);
  return {
    ...hote,
    adresse,
    secret: adresse.split('#hote=')[1],
    // Answers the exit code; a host still running a minute after its input closed is killed
    // and the test fails with what it printed.
    arreter: async () => {
      hote.processus.stdin.end();
      const code = await Promise.race([hote.fin, new Promise((ok) => setTimeout(ok, 60000, 'délai').unref())]);
      if (code !== 'délai') return code;
      hote.processus.kill('SIGKILL');
      throw new Error(`l'hôte ne s'est pas arrêté une minute après la fermeture de son entrée :\n${hote.sortie()}`);
    },
  };
}

/** Polls `condition` (sync or async) until it answers a truthy value. */
export async function attendre(condition, description, delaiMax = 30000) {
  const debut = Date.now();
  for (;;) {
    const valeur = await condition();
    if (valeur) return valeur;
    if (Date.now() - debut > delaiMax) throw new Error(`toujours pas : ${description}`);
    await new Promise((ok) => setTimeout(ok, 100));
  }
}

/** One raw HTTP request to 127.0.0.1 (Host and Origin as given, unlike fetch): answers the status. */
export async function statutBrut(port, tete, corps = '') {
  const { connect } = await import('node:net');
  return new Promise((ok, ko) => {
    const socket = connect(port, '127.0.0.1', () => socket.end(`${tete}Content-Length: ${Buffer.byteLength(corps)}\r\n\r\n${corps}`));
    // An unanswered request fails the test instead of holding it forever.
    socket.setTimeout(20000, () => socket.destroy(new Error(`pas de réponse de 127.0.0.1:${port} en 20 s`)));
    let recu = '';
    socket.on('data', (d) => (recu += d));
    socket.on('end', () => ok(Number(/^HTTP\/1\.1 (\d+)/.exec(recu)?.[1] ?? 0)));
    socket.on('error', ko);
  });
}
