// The page's import direction, checked on every unit run, and the checker itself on a small tree.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const script = path.join(__dirname, 'imports-web.mjs');

function lancer(...args: string[]): { code: number; sortie: string } {
  try {
    return { code: 0, sortie: execFileSync(process.execPath, [script, '--quiet', ...args], { encoding: 'utf8', stdio: 'pipe' }) };
  } catch (e) {
    const r = e as { status: number; stdout: string; stderr: string };
    return { code: r.status, sortie: r.stdout + r.stderr };
  }
}

describe('imports of web/', () => {
  it('run only downward, without cycles', () => {
    const r = lancer();
    expect(r.sortie).toContain('aucune flèche vers le haut, aucun cycle');
    expect(r.code).toBe(0);
  });

  it('reports an upward arrow, a cycle (type imports too) and a folder outside the order', () => {
    const racine = fs.mkdtempSync(path.join(os.tmpdir(), 'imports-web-'));
    const ecrire = (f: string, texte: string) => {
      fs.mkdirSync(path.dirname(path.join(racine, f)), { recursive: true });
      fs.writeFileSync(path.join(racine, f), texte);
    };
    ecrire('platform/a.ts', "import { b } from '../shell/b';\nexport const a = b;\n");
    ecrire('shell/b.ts', "import type { C } from './c';\nexport const b = 1 as C;\n");
    ecrire('shell/c.ts', "import { b } from './b';\nexport type C = typeof b;\n");
    ecrire('shell/d.test.ts', "import '../platform/a';\n");
    ecrire('divers/e.ts', "// import '../shell/b';\nexport {};\n");
    ecrire('divers/f.ts', "export { a } from '../platform/a';\n");
    try {
      const r = lancer('--web', racine);
      expect(r.code).toBe(1);
      expect(r.sortie).toContain('flèche vers le haut : platform/a.ts -> shell/b.ts');
      expect(r.sortie).toContain('cycle : shell/b.ts -> shell/c.ts -> shell/b.ts');
      expect(r.sortie).toContain("dossier absent de l'ordre : divers/f.ts");
      expect(r.sortie).not.toContain('divers/e.ts');
      expect(r.sortie).toContain('3 faute(s)');
    } finally {
      fs.rmSync(racine, { recursive: true, force: true });
    }
  });
});
