// Runs every tests/windows/*.test.mjs file one after the other, in one scratch Wine prefix
// made once here (about ten seconds) and removed at the end.
import { spawn } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { preparerPrefixe } from './outils.mjs';

const dossier = dirname(fileURLToPath(import.meta.url));
// Files named on the command line, else every test file.
const nommes = process.argv.slice(2).filter((a) => a.endsWith('.test.mjs'));
const options = process.argv.slice(2).filter((a) => !a.endsWith('.test.mjs'));
const fichiers = nommes.length ? nommes : readdirSync(dossier).filter((f) => f.endsWith('.test.mjs')).sort().map((f) => join(dossier, f));
const prefixe = preparerPrefixe();
const enfant = spawn(process.execPath, ['--test', '--test-concurrency=1', ...options, ...fichiers], { stdio: 'inherit', env: prefixe.env });
const finir = (code) => {
  prefixe.fermer();
  process.exit(code);
};
enfant.on('exit', (code, signal) => finir(code ?? (signal ? 1 : 0)));
// Stopped from outside (the test command's time limit, Ctrl-C): the prefix's Windows
// processes go too, and nothing is left behind in /tmp.
for (const signal of ['SIGTERM', 'SIGINT']) {
  process.on(signal, () => {
    enfant.kill('SIGKILL');
    finir(1);
  });
}
