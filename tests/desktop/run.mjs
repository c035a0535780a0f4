// Runs every tests/desktop/*.test.mjs file one after the other. Needs an X display that does
// not reset between windows: scripts/suites/50-e2e-desktop starts one with xvfb-run.
import { spawn } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const dossier = dirname(fileURLToPath(import.meta.url));
const fichiers = readdirSync(dossier).filter((f) => f.endsWith('.test.mjs')).sort().map((f) => join(dossier, f));
const enfant = spawn(process.execPath, ['--test', '--test-concurrency=1', ...process.argv.slice(2), ...fichiers], { stdio: 'inherit' });
enfant.on('exit', (code, signal) => process.exit(code ?? (signal ? 1 : 0)));
