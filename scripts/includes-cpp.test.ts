// The native code's include direction, checked on every unit run, and the checker itself on a small tree.
import path from 'node:path';
import { avecArbre, lancer } from './test-verificateur';

const script = path.join(__dirname, 'includes-cpp.mjs');

describe('includes of the native code', () => {
  it('run only downward, without loops', () => {
    const r = lancer(script);
    expect(r.sortie).toContain('aucune vers le haut, aucune boucle');
    expect(r.code).toBe(0);
  });

  it('reports an upward include, a loop between units and a folder outside the order', () => {
    const arbre = {
      'commun/a.h': '#pragma once\n#include "server/b.h"\n',
      'server/b.h': '#pragma once\n',
      // b.cpp -> http/c.h, c.cpp -> b.h: a loop through the units b and c, and an upward include.
      'server/b.cpp': '#include "server/b.h"\n#include "server/http/c.h"\n',
      'server/http/c.h': '#pragma once\n',
      'server/http/c.cpp': '#include "server/http/c.h"\n#include "server/b.h"\n',
      'server/d.cpp': '// #include "src/main/e.h"\n#include "server/b.h"\n',
      'src/main/e.h': '#pragma once\n#include "commun/a.h"\n',
      'tests/t.cpp': '#include "src/main/e.h"\n',
      'src/divers/f.cpp': '#include "commun/a.h"\n',
    };
    avecArbre(arbre, (racine) => {
      const r = lancer(script, '--racine', racine);
      expect(r.code).toBe(1);
      expect(r.sortie).toContain('inclusion vers le haut : commun/a.h -> server/b.h');
      expect(r.sortie).toContain('inclusion vers le haut : server/http/c.cpp -> server/b.h');
      expect(r.sortie).toContain('boucle : server/b -> server/http/c -> server/b');
      expect(r.sortie).toContain("dossier absent de l'ordre : src/divers/f.cpp");
      expect(r.sortie).not.toContain('server/d.cpp');
      expect(r.sortie).not.toContain('tests/t.cpp');
      expect(r.sortie).toContain('4 faute(s)');
    });
  });
});
