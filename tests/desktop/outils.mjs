// Helpers for end-to-end tests of the desktop window: WebKitWebDriver over raw HTTP.
import { spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const racineProjet = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const HOTE = process.env.VELMOR_HOTE ?? join(racineProjet, 'build', 'src', 'main', 'velmor-kadro-pro');
// The page the host embedded at build time.
export const DIST = process.env.VELMOR_DIST ?? join(racineProjet, 'dist');
const DELAI_MAX_MS = 60_000;

export function dossierTemporaire(prefixe = 'velmor-e2e-') {
  const chemin = mkdtempSync(join(tmpdir(), prefixe));
  return { chemin, supprimer: () => rmSync(chemin, { recursive: true, force: true }) };
}

async function portLibre() {
  return new Promise((ok, echec) => {
    const serveur = createServer();
    serveur.on('error', echec);
    serveur.listen(0, '127.0.0.1', () => {
      const { port } = serveur.address();
      serveur.close(() => ok(port));
    });
  });
}

/** Polls `condition` until it answers a truthy value; the cap only stops a hung run. */
export async function attendre(condition, description, delaiMax = DELAI_MAX_MS) {
  const fin = Date.now() + delaiMax;
  let derniere;
  for (;;) {
    try {
      const valeur = await condition();
      if (valeur) return valeur;
    } catch (e) {
      derniere = e;
    }
    if (Date.now() > fin) throw new Error(`Toujours pas : ${description}${derniere ? ` (${derniere.message})` : ''}`);
    await new Promise((ok) => setTimeout(ok, 50));
  }
}

async function requete(base, methode, chemin, corps) {
  const reponse = await fetch(base + chemin, {
    method: methode,
    // The driver waits forever for a host that failed to start: fail the test instead.
    signal: AbortSignal.timeout(DELAI_MAX_MS),
    headers: corps === undefined ? {} : { 'Content-Type': 'application/json' },
    body: corps === undefined ? undefined : JSON.stringify(corps),
  });
  const json = await reponse.json();
  if (!reponse.ok) throw new Error(`${methode} ${chemin} : ${json.value?.error} ${json.value?.message ?? ''}`);
  return json.value;
}

/** Host processes started with this data folder (the driver starts them, so we find them by argument). */
export function processusHote(dossierDonnees) {
  const trouves = [];
  for (const nom of readdirSync('/proc')) {
    if (!/^\d+$/.test(nom)) continue;
    try {
      const args = readFileSync(`/proc/${nom}/cmdline`, 'utf8').split('\0');
      if (args[0].endsWith('velmor-kadro-pro') && args.includes(`--data-dir=${dossierDonnees}`)) trouves.push(Number(nom));
    } catch {
      // gone meanwhile
    }
  }
  return trouves;
}

/** One WebKitWebDriver; `env` is inherited by every host it starts. */
export async function demarrerPilote(env = {}) {
  const port = await portLibre();
  const processus = spawn('WebKitWebDriver', [`--port=${port}`], { env: { ...process.env, ...env }, stdio: ['ignore', 'ignore', 'inherit'] });
  const base = `http://127.0.0.1:${port}`;
  await attendre(async () => (await requete(base, 'GET', '/status')).ready, 'WebKitWebDriver prêt');
  return {
    base,
    arreter: () =>
      new Promise((ok) => {
        if (processus.exitCode !== null) return ok();
        processus.once('exit', () => ok());
        processus.kill('SIGTERM');
      }),
  };
}

export class Session {
  static async ouvrir(pilote, dossierDonnees) {
    const reponse = await requete(pilote.base, 'POST', '/session', {
      capabilities: {
        alwaysMatch: {
          'webkitgtk:browserOptions': { binary: HOTE, args: ['--automation', `--data-dir=${dossierDonnees}`] },
        },
      },
    });
    const session = new Session(pilote.base, reponse.sessionId, dossierDonnees);
    await session.attendrePage();
    return session;
  }

  constructor(base, id, dossierDonnees) {
    this.base = base;
    this.id = id;
    this.dossierDonnees = dossierDonnees;
  }

  commande(methode, chemin, corps) {
    return requete(this.base, methode, `/session/${this.id}${chemin}`, corps);
  }

  executer(script, ...args) {
    return this.commande('POST', '/execute/sync', { script, args });
  }

  /** Runs `script`, an async function body receiving `args`, and returns what it returns. */
  executerAsync(script, ...args) {
    return this.commande('POST', '/execute/async', {
      script: `const terminer = arguments[arguments.length - 1];
        (async (...args) => { ${script} })(...Array.from(arguments).slice(0, -1))
          .then((valeur) => terminer({ ok: true, valeur }), (e) => terminer({ ok: false, message: String(e?.message ?? e) }));`,
      args,
    }).then((r) => {
      if (!r.ok) throw new Error(`script en échec : ${r.message}`);
      return r.valeur;
    });
  }

  /** Calls the host bridge; answers { ok, valeur } or { ok: false, message }. */
  invoquer(commande, args) {
    return this.commande('POST', '/execute/async', {
      script: `const [commande, args, terminer] = arguments;
        window.__VELMOR_HOTE__.invoke(commande, args)
          .then((valeur) => terminer({ ok: true, valeur }), (e) => terminer({ ok: false, message: e instanceof Error ? e.message : String(e) }));`,
      args: [commande, args],
    });
  }

  /** The page has loaded its script and shows something. */
  attendrePage() {
    return attendre(
      () =>
        this.executer(
          `return location.href.startsWith('velmor://app/') && document.readyState === 'complete'
             && document.body !== null && document.body.innerText.trim().length > 0;`,
        ),
      'la page affichée',
    );
  }

  naviguer(url) {
    return this.commande('POST', '/url', { url });
  }

  async rafraichir() {
    await this.commande('POST', '/refresh', {});
    await this.attendrePage();
  }

  /** Ends the session, which closes the window, and waits for the host process to end. */
  async fermer() {
    await this.commande('DELETE', '');
    await attendre(() => processusHote(this.dossierDonnees).length === 0, "la fin du processus de l'application");
  }
}

/**
 * Helpers run inside the page (prepend to a script): fill inputs as typing does, click buttons
 * found by their text, wait for what the user would see.
 */
export const AIDES_PAGE = `
  const bouton = (texte) =>
    [...document.querySelectorAll('button')].find((b) => (b.textContent.trim() === texte || b.getAttribute('aria-label') === texte) && !b.disabled);
  const cliquer = (texte) => { const b = bouton(texte); if (!b) throw new Error('bouton absent : ' + texte); b.click(); };
  const champ = (libelle) => [...document.querySelectorAll('label')].find((l) => l.textContent.includes(libelle) && l.control)?.control;
  const saisir = (libelle, valeur) => {
    const c = champ(libelle);
    if (!c) throw new Error('champ absent : ' + libelle);
    const proto = c instanceof HTMLSelectElement ? HTMLSelectElement.prototype : c instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
    Object.getOwnPropertyDescriptor(proto, 'value').set.call(c, valeur);
    c.dispatchEvent(new Event(c instanceof HTMLSelectElement ? 'change' : 'input', { bubbles: true }));
  };
  // Gives up before the driver's 30-second script limit, so the failure says what was awaited.
  const attendre = async (condition, quoi) => {
    for (let i = 0; i < 500; i++) { if (condition()) return; await new Promise((ok) => setTimeout(ok, 50)); }
    throw new Error('toujours pas : ' + quoi + ' — page : ' + document.body.innerText.slice(0, 400).replace(/\\s+/g, ' '));
  };
  const texte = () => document.body.innerText;
`;

/**
 * A bench for the window: a temporary home and data folder, and one driver. With `ouvreur`, a
 * stand-in for xdg-open on the PATH records what the host hands to the system.
 */
export async function preparerBureau({ ouvreur = false, env = {} } = {}) {
  if (!existsSync(HOTE)) throw new Error(`${HOTE} manquant : construisez d'abord l'application (make cpp).`);
  const tmp = dossierTemporaire();
  const maison = join(tmp.chemin, 'maison');
  const variables = { HOME: maison, XDG_CONFIG_HOME: join(tmp.chemin, 'config'), XDG_DATA_HOME: join(tmp.chemin, 'donnees'), ...env };
  let traceOuverture = null;
  if (ouvreur) {
    const outils = join(tmp.chemin, 'outils');
    mkdirSync(outils, { recursive: true });
    traceOuverture = join(tmp.chemin, 'ouvertures.json');
    writeFileSync(
      join(outils, 'xdg-open'),
      `#!/usr/bin/env node\nrequire('fs').appendFileSync(${JSON.stringify(traceOuverture)}, JSON.stringify(process.argv.slice(2)) + '\\n');\n`,
    );
    chmodSync(join(outils, 'xdg-open'), 0o755);
    variables.PATH = `${outils}:${process.env.PATH}`;
  }
  const pilote = await demarrerPilote(variables);
  return {
    tmp,
    maison,
    traceOuverture,
    pilote,
    fermer: async () => {
      await pilote.arreter();
      tmp.supprimer();
    },
  };
}

/** The first-run assistant of a fresh window, up to the home screen. */
export const PREMIER_DEMARRAGE = `
  await attendre(() => texte().includes("Initialisation de l'appareil maître"), 'assistant');
  saisir('Identifiant du Propriétaire', 'Awa');
  saisir('Code PIN personnel', '482915');
  cliquer('Créer le compte et démarrer');
  await attendre(() => bouton('Charger des exemples (5 modules)'), 'accueil');
`;

/** From the frame: starts sharing and creates the waiter Paul; answers his code and the server's port. */
export function partagerEtInviter(session) {
  return session.executerAsync(`${AIDES_PAGE}
    await attendre(() => bouton('Équipe'), 'cadre');
    cliquer('Équipe');
    await attendre(() => bouton('Activer le partage Wi-Fi local'), 'équipe');
    cliquer('Activer le partage Wi-Fi local');
    await attendre(() => /Actif · http/.test(texte()), 'partage actif');
    saisir('Nom complet', 'Paul Mba');
    saisir('Identifiant', 'paul');
    saisir('Mot de passe', 'secret1');
    saisir('PIN (6 chiffres)', '246810');
    cliquer('Créer collaborateur & invitation 15 min');
    await attendre(() => document.querySelector('.velmor-code-invitation'), 'invitation');
    return {
      code: document.querySelector('.velmor-code-invitation').textContent.trim(),
      port: Number(/Actif · http:\\/\\/[^:]+:(\\d+)/.exec(texte())[1]),
    };`);
}

/** A phone (Playwright page) on the join link validates Paul's code and completes his first access. */
export async function rejoindreEtPersonnaliser(telephone, { dejaValidee = false } = {}) {
  if (!dejaValidee) await telephone.getByRole('button', { name: "Valider le code d'invitation" }).click();
  await telephone.getByText('Invitation validée pour Paul Mba. Connectez-vous et personnalisez immédiatement votre mot de passe et votre PIN.').waitFor();
  await telephone.getByLabel('Mot de passe initial (remis par le Propriétaire) *').fill('secret1');
  await telephone.getByLabel('Code PIN initial à 6 chiffres *').fill('246810');
  await telephone.getByLabel('Nouveau mot de passe personnel (6+ car.) *').fill('nouveau1');
  await telephone.getByLabel('Confirmer le nouveau mot de passe *').fill('nouveau1');
  await telephone.getByLabel('Nouveau PIN (6 chiffres) *').fill('135790');
  await telephone.getByLabel('Confirmer le nouveau PIN *').fill('135790');
  await telephone.getByRole('button', { name: "Enregistrer mes accès et ouvrir l'application" }).click();
  await telephone.getByText(/Connecté au Wi-Fi équipe · Paul Mba \(Opérateur\)/).waitFor();
}

/** The principal's menu records, id to name, read from its store (run with executerAsync). */
export const LIRE_ARTICLES = `
  const base = await new Promise((ok, ko) => { const r = indexedDB.open('velmor_com_velmor_kadro_pro'); r.onsuccess = () => ok(r.result); r.onerror = () => ko(r.error); });
  const fiches = await new Promise((ok, ko) => { const r = base.transaction('carte_boissons').objectStore('carte_boissons').getAll(); r.onsuccess = () => ok(r.result); r.onerror = () => ko(r.error); });
  base.close();
  return Object.fromEntries(fiches.map((f) => [f.id, f.designation]));`;

/** On the phone's open menu register: one dish saved, online or queued. */
export async function creerArticle(telephone, nom) {
  await telephone.getByRole('button', { name: 'Ajouter Plat / Boisson' }).click();
  await telephone.getByLabel('Plat ou boisson *').fill(nom);
  await telephone.getByLabel('Stock disponible *').fill('10');
  await telephone.getByLabel('Seuil alerte *').fill('2');
  await telephone.getByLabel('Prix de vente (FCFA) *').fill('1500');
  await telephone.getByRole('button', { name: 'Enregistrer' }).click();
  await telephone.getByRole('status').filter({ hasText: /Enregistrement créé avec succès\.|Hors ligne/ }).first().waitFor();
}
