// Serves the built page (dist/) on 127.0.0.1 for a plain browser.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, resolve } from 'node:path';

const racineParDefaut = resolve(process.argv[2] && !process.argv[2].startsWith('--') ? process.argv[2] : 'dist');
const portDemande = Number(process.env.PORT ?? 5180);
const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml', '.png': 'image/png', '.json': 'application/json', '.ico': 'image/x-icon',
  '.woff2': 'font/woff2', '.webp': 'image/webp', '.jpg': 'image/jpeg',
};

/** Serves `dossier` (dist/ by default) on 127.0.0.1; port 0 picks a free one. */
export function demarrerServeur(port = portDemande, dossier = racineParDefaut) {
  const racine = resolve(dossier);
  const serveur = createServer(async (req, res) => {
    try {
      let chemin = decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname);
      if (chemin.endsWith('/')) chemin += 'index.html';
      const fichier = normalize(join(racine, chemin));
      if (!fichier.startsWith(racine)) { res.writeHead(404).end(); return; }
      const corps = await readFile(fichier);
      res.writeHead(200, { 'Content-Type': types[extname(fichier)] ?? 'application/octet-stream' }).end(corps);
    } catch {
      res.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8' }).end('Introuvable');
    }
  });
  return new Promise((ok) => serveur.listen(port, '127.0.0.1', () => ok(serveur)));
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const s = await demarrerServeur();
  console.log(`VELMOR Kadro Pro est servi sur http://127.0.0.1:${s.address().port}/ — ouvrez cette adresse dans un navigateur (Ctrl+C pour arrêter).`);
}
