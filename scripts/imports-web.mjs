#!/usr/bin/env node
// Lists the imports between the page's folders and fails on an arrow that runs upward or on an
// import cycle between files. The order below is the layout of docs/architecture.md, bottom-up: a
// folder imports only from folders listed before it. Files at the root of web/ (small shared
// helpers) sit below every folder; main.tsx, the entry, sits above them all.
// Tests are left out: they may use any real part to exercise the code they test.
//
//   node scripts/imports-web.mjs              prints the arrows, exits 1 on a fault
//   node scripts/imports-web.mjs --quiet      prints only the faults
//   node scripts/imports-web.mjs --web DIR    checks another tree laid out the same way
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const ORDRE = [
  'platform',
  'ui',
  'engine',
  'replication',
  'store',
  'profile',
  'documents',
  'access',
  'exchange',
  'registres',
  'sharing',
  'rapports',
  'encaissement',
  'shell',
];
const RACINE_HAUTE = new Set(['main.tsx']);

const estTest = (f) => /\.test\.tsx?$/.test(f) || /(^|[\\/])web[\\/]test[\\/]/.test(f);

/** The files below `dossier` that `garder` takes, sorted; an absent folder holds none. */
export function listerFichiers(dossier, garder) {
  const liste = [];
  const parcourir = (d) => {
    if (!fs.existsSync(d)) return;
    for (const e of fs.readdirSync(d, { withFileTypes: true })) {
      const p = path.join(d, e.name);
      if (e.isDirectory()) parcourir(p);
      else if (garder(p)) liste.push(p);
    }
  };
  parcourir(dossier);
  return liste.sort();
}

/** The text without its comments, so that a commented import or include draws nothing. */
export const sansCommentaires = (texte) => texte.replace(/\/\*[\s\S]*?\*\//g, '').replace(/^\s*\/\/.*$/gm, '');

const fichiersSource = (dossier) =>
  listerFichiers(dossier, (p) => /\.(ts|tsx)$/.test(p) && !p.endsWith('.d.ts') && !estTest(p));

// Static imports and re-exports, side-effect imports, dynamic import() and worker URLs.
const MOTIF =
  /(?:import|export)\s[^'";]*?from\s*['"]([^'"]+)['"]|import\s*['"]([^'"]+)['"]|import\(\s*['"]([^'"]+)['"]\s*\)|new URL\(\s*['"]([^'"]+)['"]\s*,\s*import\.meta\.url/g;

function resoudre(depuis, chemin) {
  const base = path.join(path.dirname(depuis), chemin);
  for (const c of [base, `${base}.ts`, `${base}.tsx`, path.join(base, 'index.ts'), path.join(base, 'index.tsx')])
    if (fs.existsSync(c) && fs.statSync(c).isFile()) return c;
  return null;
}

/** Edges file → file of the page, with comments stripped so a commented import draws nothing. */
export function lireImports(racineWeb) {
  const aretes = [];
  for (const f of fichiersSource(racineWeb)) {
    for (const m of sansCommentaires(fs.readFileSync(f, 'utf8')).matchAll(MOTIF)) {
      const cible = m[1] ?? m[2] ?? m[3] ?? m[4];
      if (!cible.startsWith('.')) continue;
      const r = resoudre(f, cible);
      if (r && /\.(ts|tsx)$/.test(r) && !estTest(r)) aretes.push([path.relative(racineWeb, f), path.relative(racineWeb, r)]);
    }
  }
  return aretes;
}

/** Rank of a file's folder: root helpers -1, folders by ORDRE, the entry above all; null if unknown. */
export function rang(fichier) {
  const parties = fichier.split(/[\\/]/);
  if (parties.length === 1) return RACINE_HAUTE.has(parties[0]) ? ORDRE.length : -1;
  const i = ORDRE.indexOf(parties[0]);
  return i < 0 ? null : i;
}

const dossier = (f) => (f.includes('/') ? `${f.split('/')[0]}/` : `(web/${RACINE_HAUTE.has(f) ? f : 'root'})`);

export function cycles(aretes) {
  const suivants = new Map();
  for (const [a, b] of aretes) {
    if (!suivants.has(a)) suivants.set(a, []);
    suivants.get(a).push(b);
  }
  const etat = new Map();
  const trouves = [];
  const pile = [];
  const visiter = (n) => {
    etat.set(n, 1);
    pile.push(n);
    for (const s of suivants.get(n) ?? []) {
      if (etat.get(s) === 1) trouves.push([...pile.slice(pile.indexOf(s)), s]);
      else if (!etat.has(s)) visiter(s);
    }
    pile.pop();
    etat.set(n, 2);
  };
  for (const n of [...suivants.keys()].sort()) if (!etat.has(n)) visiter(n);
  return trouves;
}

/** Arrows that run upward by `rangDe` or leave the order, each a line of text; `versLeHaut` names the upward kind. */
export function fautesDeSens(aretes, rangDe, versLeHaut) {
  const lignes = [];
  for (const [a, b] of aretes) {
    const ra = rangDe(a);
    const rb = rangDe(b);
    if (ra === null) lignes.push(`dossier absent de l'ordre : ${a}`);
    else if (rb === null) lignes.push(`dossier absent de l'ordre : ${b}`);
    else if (rb > ra) lignes.push(`${versLeHaut} : ${a} -> ${b}`);
  }
  return lignes;
}

/** Every fault as a line of text: upward arrows, unknown folders, cycles. */
export function fautes(aretes) {
  const lignes = fautesDeSens(aretes, rang, 'flèche vers le haut');
  for (const c of cycles(aretes)) lignes.push(`cycle : ${c.join(' -> ')}`);
  return [...new Set(lignes)];
}

function principal() {
  const i = process.argv.indexOf('--web');
  const racineWeb = i > 0 ? path.resolve(process.argv[i + 1]) : path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'web');
  const aretes = lireImports(racineWeb);
  if (!process.argv.includes('--quiet')) {
    const compte = new Map();
    for (const [a, b] of aretes) {
      const cle = `${dossier(a)} -> ${dossier(b)}`;
      if (dossier(a) !== dossier(b)) compte.set(cle, (compte.get(cle) ?? 0) + 1);
    }
    const rangDossier = (d) => rang(d.endsWith('/') ? `${d}x` : d.slice(5, -1) === 'root' ? 'x' : d.slice(5, -1));
    const triees = [...compte].sort(
      ([x], [y]) => rangDossier(x.split(' -> ')[0]) - rangDossier(y.split(' -> ')[0]) || x.localeCompare(y),
    );
    for (const [cle, n] of triees) console.log(`${String(n).padStart(3)}  ${cle}`);
  }
  const f = fautes(aretes);
  for (const l of f) console.error(l);
  console.log(f.length ? `${f.length} faute(s) dans les imports de web/.` : 'Imports de web/ : aucune flèche vers le haut, aucun cycle.');
  process.exitCode = f.length ? 1 : 0;
}

if (process.argv[1] && fileURLToPath(import.meta.url) === path.resolve(process.argv[1])) principal();
