#!/usr/bin/env node
// The native code's twin of imports-web.mjs: lists the includes between the native folders
// and fails on an include that runs upward or on an include loop between units (a .cpp and
// its .h are one unit). The order below is the layout of docs/architecture.md, bottom-up: a
// folder includes only from folders listed before it. Tests, the fuzzer and the benchmarks
// sit above them all and nothing of the product includes them.
//
//   node scripts/includes-cpp.mjs              prints the arrows, exits 1 on a fault
//   node scripts/includes-cpp.mjs --quiet      prints only the faults
//   node scripts/includes-cpp.mjs --racine DIR checks another tree laid out the same way
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { cycles, fautesDeSens, listerFichiers, sansCommentaires } from './imports-web.mjs';

export const ORDRE = ['commun', 'server/http', 'server', 'src/ressources', 'src/main'];
const HAUT = ['tests', 'fuzz', 'bench'];
const DOSSIERS = [...ORDRE, ...HAUT];

const fichiersSource = (racine) =>
  [...new Set(DOSSIERS.map((d) => d.split('/')[0]))].flatMap((d) =>
    listerFichiers(path.join(racine, d), (p) => /\.(cpp|h)$/.test(p)),
  );

// A quoted include names a file from the root of the tree, else from the including file's folder.
function resoudre(racine, depuis, chemin) {
  for (const c of [path.join(racine, chemin), path.join(path.dirname(depuis), chemin)])
    if (fs.existsSync(c) && fs.statSync(c).isFile()) return c;
  return null;
}

/** Edges file → file (paths from the root), comments stripped. */
export function lireIncludes(racine) {
  const aretes = [];
  for (const f of fichiersSource(racine)) {
    for (const m of sansCommentaires(fs.readFileSync(f, 'utf8')).matchAll(/^\s*#\s*include\s*"([^"]+)"/gm)) {
      const r = resoudre(racine, f, m[1]);
      if (r) aretes.push([path.relative(racine, f), path.relative(racine, r)]);
    }
  }
  return aretes;
}

/** Rank of a file's folder (the longest folder of the order that holds it); null if none. */
export function rang(fichier) {
  const f = fichier.split(path.sep).join('/');
  let trouve = null;
  for (const [i, d] of DOSSIERS.entries())
    if (f.startsWith(`${d}/`) && (trouve === null || d.length > DOSSIERS[trouve].length)) trouve = i;
  return trouve === null ? null : Math.min(trouve, ORDRE.length);
}

const dossierDe = (f) => {
  const r = rang(f);
  if (r === null) return '(hors ordre)';
  if (r < ORDRE.length) return `${ORDRE[r]}/`;
  return `${f.split('/')[0]}/`;
};
const unite = (f) => f.replace(/\.(cpp|h)$/, '');

/** Every fault as a line of text: upward includes, unknown folders, loops between units. */
export function fautes(aretes) {
  const lignes = fautesDeSens(aretes, rang, 'inclusion vers le haut');
  const entreUnites = aretes.map(([a, b]) => [unite(a), unite(b)]).filter(([a, b]) => a !== b);
  for (const c of cycles(entreUnites)) lignes.push(`boucle : ${c.join(' -> ')}`);
  return [...new Set(lignes)];
}

function principal() {
  const i = process.argv.indexOf('--racine');
  const racine = i > 0 ? path.resolve(process.argv[i + 1]) : path.join(path.dirname(fileURLToPath(import.meta.url)), '..');
  const aretes = lireIncludes(racine);
  if (!process.argv.includes('--quiet')) {
    const compte = new Map();
    for (const [a, b] of aretes) {
      const cle = `${dossierDe(a)} -> ${dossierDe(b)}`;
      if (dossierDe(a) !== dossierDe(b)) compte.set(cle, (compte.get(cle) ?? 0) + 1);
    }
    for (const [cle, n] of [...compte].sort(([x], [y]) => x.localeCompare(y))) console.log(`${String(n).padStart(3)}  ${cle}`);
  }
  const f = fautes(aretes);
  for (const l of f) console.error(l);
  console.log(f.length ? `${f.length} faute(s) dans les inclusions C++.` : 'Inclusions C++ : aucune vers le haut, aucune boucle.');
  process.exitCode = f.length ? 1 : 0;
}

if (process.argv[1] && fileURLToPath(import.meta.url) === path.resolve(process.argv[1])) principal();
