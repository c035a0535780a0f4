// QR code encoder: byte mode, error-correction level L, versions 1 to 8, mask pattern 0, drawn as an SVG data URI.

/** Largest number of text bytes a symbol holds (version 8, level L). */
export const OCTETS_QR_MAX = 192;
export const MESSAGE_QR_TROP_LONG = `Lien trop long pour un QR code (${OCTETS_QR_MAX} octets au plus).`;

export type ResultatQrCode = { ok: true; uri: string; version: number } | { ok: false; message: string };

interface Version {
  taille: number;
  donnees: number;
  correctionParBloc: number;
  blocs: number;
  alignements: readonly number[];
}

// Index = version number; level L only.
const VERSIONS: readonly Version[] = [
  { taille: 0, donnees: 0, correctionParBloc: 0, blocs: 0, alignements: [] },
  { taille: 21, donnees: 19, correctionParBloc: 7, blocs: 1, alignements: [] },
  { taille: 25, donnees: 34, correctionParBloc: 10, blocs: 1, alignements: [6, 18] },
  { taille: 29, donnees: 55, correctionParBloc: 15, blocs: 1, alignements: [6, 22] },
  { taille: 33, donnees: 80, correctionParBloc: 20, blocs: 1, alignements: [6, 26] },
  { taille: 37, donnees: 108, correctionParBloc: 26, blocs: 1, alignements: [6, 30] },
  { taille: 41, donnees: 136, correctionParBloc: 18, blocs: 2, alignements: [6, 34] },
  { taille: 45, donnees: 156, correctionParBloc: 20, blocs: 2, alignements: [6, 22, 38] },
  { taille: 49, donnees: 194, correctionParBloc: 24, blocs: 2, alignements: [6, 24, 42] },
];

// Level L with mask 0, and the version words of versions 7 and 8, already BCH-coded.
const FORMAT_L_MASQUE_0 = 0x77c4;
const MOTS_VERSION: Readonly<Record<number, number>> = { 7: 0x7c94, 8: 0x85bc };

// GF(256) over x^8 + x^4 + x^3 + x^2 + 1; EXP is doubled so a sum of two logarithms needs no reduction.
const EXP = new Uint8Array(512);
const LOG = new Uint8Array(256);
for (let i = 0, x = 1; i < 255; i++) {
  EXP[i] = x;
  LOG[x] = i;
  x <<= 1;
  if (x >= 256) x ^= 0x11d;
}
for (let i = 255; i < 512; i++) EXP[i] = EXP[i - 255];

function produit(a: number, b: number): number {
  return a === 0 || b === 0 ? 0 : EXP[LOG[a] + LOG[b]];
}

/** Coefficients of (x + α^0)…(x + α^(n−1)), highest degree first. */
function generateur(n: number): Uint8Array {
  let poly = Uint8Array.of(1);
  for (let i = 0; i < n; i++) {
    const suivant = new Uint8Array(poly.length + 1);
    for (let j = 0; j < suivant.length; j++) {
      suivant[j] = (j < poly.length ? poly[j] : 0) ^ (j > 0 ? produit(poly[j - 1], EXP[i]) : 0);
    }
    poly = suivant;
  }
  return poly;
}

/** The n Reed–Solomon codewords of a block: remainder of data·x^n divided by the generator. */
export function codewordsCorrection(donnees: ArrayLike<number>, n: number): Uint8Array {
  const gen = generateur(n);
  const reste = new Uint8Array(n);
  for (let k = 0; k < donnees.length; k++) {
    const facteur = donnees[k] ^ reste[0];
    reste.copyWithin(0, 1);
    reste[n - 1] = 0;
    for (let j = 0; j < n; j++) reste[j] ^= produit(gen[j + 1], facteur);
  }
  return reste;
}

/** Smallest version holding `octets` bytes of text, or 0 when none does. */
function choisirVersion(octets: number): number {
  for (let v = 1; v < VERSIONS.length; v++) if (VERSIONS[v].donnees >= octets + 2) return v;
  return 0;
}

/** Data codewords of a version: mode, count, bytes, terminator, bit padding, pad codewords 236/17. */
export function codewordsDonnees(octets: Uint8Array, version: number): Uint8Array {
  const capacite = VERSIONS[version].donnees;
  const bits: number[] = [];
  const ecrire = (valeur: number, longueur: number) => {
    for (let i = longueur - 1; i >= 0; i--) bits.push((valeur >>> i) & 1);
  };
  ecrire(0b0100, 4);
  ecrire(octets.length, 8);
  for (const o of octets) ecrire(o, 8);
  for (let i = 0; i < 4 && bits.length < capacite * 8; i++) bits.push(0);
  while (bits.length % 8 !== 0) bits.push(0);
  const sortie = new Uint8Array(capacite);
  let k = 0;
  for (; k < bits.length / 8; k++) {
    for (let b = 0; b < 8; b++) sortie[k] = (sortie[k] << 1) | bits[k * 8 + b];
  }
  for (let pad = 236; k < capacite; k++, pad ^= 236 ^ 17) sortie[k] = pad;
  return sortie;
}

/** Data then correction codewords, each taken column-wise across the blocks. */
function entrelacer(donnees: Uint8Array, v: Version): number[] {
  const longueur = donnees.length / v.blocs;
  const blocs: Uint8Array[] = [];
  for (let b = 0; b < v.blocs; b++) blocs.push(donnees.subarray(b * longueur, (b + 1) * longueur));
  const corrections = blocs.map((bloc) => codewordsCorrection(bloc, v.correctionParBloc));
  const sortie: number[] = [];
  for (let i = 0; i < longueur; i++) for (const bloc of blocs) sortie.push(bloc[i]);
  for (let i = 0; i < v.correctionParBloc; i++) for (const c of corrections) sortie.push(c[i]);
  return sortie;
}

/** Module matrix (1 = dark), row-major, N × N. */
function construireMatrice(codewords: readonly number[], version: number): Uint8Array {
  const { taille: n, alignements } = VERSIONS[version];
  const sombre = new Uint8Array(n * n);
  const fonction = new Uint8Array(n * n);
  const poser = (r: number, c: number, noir: boolean) => {
    sombre[r * n + c] = noir ? 1 : 0;
    fonction[r * n + c] = 1;
  };

  for (const [r0, c0] of [
    [0, 0],
    [0, n - 7],
    [n - 7, 0],
  ]) {
    for (let dr = -1; dr <= 7; dr++) {
      for (let dc = -1; dc <= 7; dc++) {
        const r = r0 + dr;
        const c = c0 + dc;
        if (r < 0 || r >= n || c < 0 || c >= n) continue;
        const dedans = dr >= 0 && dr <= 6 && dc >= 0 && dc <= 6;
        const anneau = dr === 0 || dr === 6 || dc === 0 || dc === 6;
        const centre = dr >= 2 && dr <= 4 && dc >= 2 && dc <= 4;
        poser(r, c, dedans && (anneau || centre));
      }
    }
  }
  for (let i = 8; i <= n - 9; i++) {
    poser(6, i, i % 2 === 0);
    poser(i, 6, i % 2 === 0);
  }
  for (const ra of alignements) {
    for (const ca of alignements) {
      if ((ra === 6 && ca === 6) || (ra === 6 && ca === n - 7) || (ra === n - 7 && ca === 6)) continue;
      for (let dr = -2; dr <= 2; dr++) {
        for (let dc = -2; dc <= 2; dc++) poser(ra + dr, ca + dc, Math.max(Math.abs(dr), Math.abs(dc)) !== 1);
      }
    }
  }
  poser(n - 8, 8, true);
  for (let i = 0; i <= 8; i++) {
    if (i === 6) continue;
    fonction[8 * n + i] = 1;
    fonction[i * n + 8] = 1;
  }
  for (let i = n - 8; i < n; i++) {
    fonction[8 * n + i] = 1;
    fonction[i * n + 8] = 1;
  }
  const motVersion = MOTS_VERSION[version];
  if (motVersion !== undefined) {
    for (let i = 0; i < 18; i++) {
      const bit = ((motVersion >>> i) & 1) === 1;
      poser(Math.floor(i / 3), n - 11 + (i % 3), bit);
      poser(n - 11 + (i % 3), Math.floor(i / 3), bit);
    }
  }

  // Zigzag over column pairs from the right, skipping the vertical timing column; mask 0 applied on the way.
  const totalBits = codewords.length * 8;
  let k = 0;
  for (let droite = n - 1, montee = true; droite >= 1; droite -= 2, montee = !montee) {
    if (droite === 6) droite = 5;
    for (let pas = 0; pas < n; pas++) {
      const r = montee ? n - 1 - pas : pas;
      for (const c of [droite, droite - 1]) {
        if (fonction[r * n + c]) continue;
        let bit = k < totalBits ? (codewords[k >>> 3] >>> (7 - (k & 7))) & 1 : 0;
        k++;
        if ((r + c) % 2 === 0) bit ^= 1;
        sombre[r * n + c] = bit;
      }
    }
  }

  for (let i = 0; i < 15; i++) {
    const bit = (FORMAT_L_MASQUE_0 >>> i) & 1;
    if (i <= 5) sombre[i * n + 8] = bit;
    else if (i === 6) sombre[7 * n + 8] = bit;
    else if (i === 7) sombre[8 * n + 8] = bit;
    else if (i === 8) sombre[8 * n + 7] = bit;
    else sombre[8 * n + (14 - i)] = bit;
    if (i <= 7) sombre[8 * n + (n - 1 - i)] = bit;
    else sombre[(n - 15 + i) * n + 8] = bit;
  }
  return sombre;
}

/**
 * The QR code of `texte` as an SVG data URI of `taille` pixels square, with the version used; or a refusal
 * when the text needs more than 192 UTF-8 bytes. Cutting would break a link (or a character) silently.
 */
export function creerQrCode(texte: unknown, taille = 220): ResultatQrCode {
  const octets = new TextEncoder().encode(String(texte));
  const version = choisirVersion(octets.length);
  if (version === 0) return { ok: false, message: MESSAGE_QR_TROP_LONG };
  const v = VERSIONS[version];
  const sombre = construireMatrice(entrelacer(codewordsDonnees(octets, version), v), version);
  const n = v.taille;
  let chemin = '';
  for (let r = 0; r < n; r++) {
    for (let c = 0; c < n; c++) if (sombre[r * n + c]) chemin += `M${c + 4},${r + 4}h1v1h-1z`;
  }
  const m = n + 8;
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" width="${taille}" height="${taille}" viewBox="0 0 ${m} ${m}">` +
    `<rect width="100%" height="100%" fill="#FFFFFF"/><path fill="#111318" d="${chemin}"/></svg>`;
  return { ok: true, uri: 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(svg), version };
}

/** The data URI of `creerQrCode`, or "" for a text it refuses (the caller shows MESSAGE_QR_TROP_LONG instead). */
export function qrCodeSvg(texte: unknown, taille = 220): string {
  const resultat = creerQrCode(texte, taille);
  return resultat.ok ? resultat.uri : '';
}
