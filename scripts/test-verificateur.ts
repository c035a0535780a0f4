// What the tests of the import and include checkers share: running a checker, and a scratch tree.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export function lancer(script: string, ...args: string[]): { code: number; sortie: string } {
  try {
    return { code: 0, sortie: execFileSync(process.execPath, [script, '--quiet', ...args], { encoding: 'utf8', stdio: 'pipe' }) };
  } catch (e) {
    const r = e as { status: number; stdout: string; stderr: string };
    return { code: r.status, sortie: r.stdout + r.stderr };
  }
}

/** A scratch tree holding `fichiers` (path → text), removed once `essai` has run. */
export function avecArbre(fichiers: Record<string, string>, essai: (racine: string) => void): void {
  const racine = fs.mkdtempSync(path.join(os.tmpdir(), 'verificateur-'));
  try {
    for (const [f, texte] of Object.entries(fichiers)) {
      fs.mkdirSync(path.dirname(path.join(racine, f)), { recursive: true });
      fs.writeFileSync(path.join(racine, f), texte);
    }
    essai(racine);
  } finally {
    fs.rmSync(racine, { recursive: true, force: true });
  }
}
