// The real sharing server for the many-device test: the test-only program that runs the server
// library alone on 127.0.0.1 and takes the window's commands on its standard input.
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { T, type ServeurHistoires } from './histoires';

export interface ServeurReel extends ServeurHistoires {
  arreter(): Promise<void>;
}

/** Starts `programme` and its server on a free port of 127.0.0.1. */
export async function demarrerServeurReel(programme: string): Promise<ServeurReel> {
  const processus = spawn(programme, [], { stdio: ['pipe', 'pipe', 'inherit'] });
  await new Promise<void>((lance, echec) => {
    processus.once('spawn', lance);
    processus.once('error', (e) => echec(new Error(`Programme du serveur de test introuvable (${programme}) : ${e.message}`)));
  });
  const lignes = createInterface({ input: processus.stdout });
  const attentes: ((ligne: string) => void)[] = [];
  lignes.on('line', (l) => attentes.shift()?.(l));
  const fin = new Promise<void>((f) => processus.on('exit', () => f()));
  void fin.then(() => attentes.splice(0).forEach((f) => f(JSON.stringify({ erreur: 'Serveur de test arrêté.' }))));

  // One command at a time, answered in order.
  let chaine: Promise<unknown> = Promise.resolve();
  const commande = (nom: string, args: Record<string, unknown> = {}): Promise<unknown> => {
    const p = chaine.then(
      () =>
        new Promise<unknown>((resoudre, rejeter) => {
          attentes.push((ligne) => {
            const r = JSON.parse(ligne) as { ok?: unknown; erreur?: string };
            if (r.erreur !== undefined) rejeter(new Error(r.erreur));
            else resoudre(r.ok);
          });
          processus.stdin.write(`${JSON.stringify({ commande: nom, args })}\n`);
        }),
    );
    chaine = p.catch(() => undefined);
    return p;
  };

  let port = 0;
  for (let essai = 0; essai < 20 && !port; essai++) {
    const voulu = 20000 + Math.floor(Math.random() * 40000);
    try {
      const etat = (await commande('demarrer_serveur_wifi', { port: voulu, snapshotJson: '{}' })) as { port: number };
      port = etat.port;
    } catch {
      // Taken: another one.
    }
  }
  if (!port) throw new Error("Aucun port libre pour le serveur de test sur 127.0.0.1.");

  const serveur: ServeurReel = {
    coupe: false,
    fetch: (adresse, init) =>
      serveur.coupe ? Promise.reject(new TypeError('Failed to fetch')) : fetch(`http://127.0.0.1:${port}${adresse}`, init),
    commande,
    async reinitialiser() {
      await commande('reinitialiser_test');
    },
    async ouvrirSessions() {
      await commande('sessions_test', { sessions: ['awa', 'paul'].map((identifiant) => ({ token: `jeton-${identifiant}`, identifiant })) });
    },
    async etat() {
      const e = (await commande('etat_test', { table: T })) as { tables: never[]; mutations: number; appliques: number };
      return { fiches: e.tables, tirables: e.mutations, appliques: e.appliques };
    },
    async arreter() {
      processus.stdin.end();
      await fin;
    },
  };
  return serveur;
}
