// The page's import direction, checked on every unit run, and the checker itself on a small tree.
import path from 'node:path';
import { avecArbre, lancer } from './test-verificateur';

const script = path.join(__dirname, 'imports-web.mjs');

describe('imports of web/', () => {
  it('run only downward, without cycles', () => {
    const r = lancer(script);
    expect(r.sortie).toContain('aucune flèche vers le haut, aucun cycle');
    expect(r.code).toBe(0);
  });

  it('reports an upward arrow, a cycle (type imports too) and a folder outside the order', () => {
    const arbre = {
      'platform/a.ts': "import { b } from '../shell/b';\nexport const a = b;\n",
      'shell/b.ts': "import type { C } from './c';\nexport const b = 1 as C;\n",
      'shell/c.ts': "import { b } from './b';\nexport type C = typeof b;\n",
      'shell/d.test.ts': "import '../platform/a';\n",
      'divers/e.ts': "// import '../shell/b';\nexport {};\n",
      'divers/f.ts': "export { a } from '../platform/a';\n",
    };
    avecArbre(arbre, (racine) => {
      const r = lancer(script, '--web', racine);
      expect(r.code).toBe(1);
      expect(r.sortie).toContain('flèche vers le haut : platform/a.ts -> shell/b.ts');
      expect(r.sortie).toContain('cycle : shell/b.ts -> shell/c.ts -> shell/b.ts');
      expect(r.sortie).toContain("dossier absent de l'ordre : divers/f.ts");
      expect(r.sortie).not.toContain('divers/e.ts');
      expect(r.sortie).toContain('3 faute(s)');
    });
  });
});
