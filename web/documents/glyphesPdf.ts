// Characters the PDF font can draw. Roboto (pdfmake's font set) has no emoji, no CJK and few
// symbols; a character it lacks prints as an empty box, so it is left out of the PDF text.

// Code point ranges of Roboto's four faces (read from the font files; the faces agree).
const ROBOTO: readonly (readonly [number, number])[] = [
  [0x20, 0x7e], [0xa0, 0x17f], [0x18f, 0x18f], [0x192, 0x192], [0x1a0, 0x1a1], [0x1af, 0x1b0], [0x1f0, 0x1f0],
  [0x1fa, 0x1ff], [0x218, 0x21b], [0x237, 0x237], [0x259, 0x259], [0x2bc, 0x2bc], [0x2c6, 0x2c7], [0x2c9, 0x2c9],
  [0x2d8, 0x2dd], [0x2f3, 0x2f3], [0x300, 0x301], [0x303, 0x303], [0x309, 0x309], [0x30f, 0x30f], [0x323, 0x323],
  [0x384, 0x38a], [0x38c, 0x38c], [0x38e, 0x3a1], [0x3a3, 0x3ce], [0x3d1, 0x3d2], [0x3d6, 0x3d6], [0x400, 0x486],
  [0x488, 0x513], [0x1e00, 0x1e01], [0x1e3e, 0x1e3f], [0x1e80, 0x1e85], [0x1e9e, 0x1e9e], [0x1ea0, 0x1ef9],
  [0x1f4d, 0x1f4d], [0x2000, 0x200b], [0x2010, 0x2011], [0x2013, 0x2015], [0x2017, 0x201e], [0x2020, 0x2022],
  [0x2025, 0x2027], [0x2030, 0x2030], [0x2032, 0x2033], [0x2039, 0x203a], [0x203c, 0x203c], [0x2044, 0x2044],
  [0x2070, 0x2070], [0x2074, 0x208e], [0x20a3, 0x20a4], [0x20a6, 0x20ac], [0x20b1, 0x20b1], [0x20b9, 0x20ba],
  [0x20bc, 0x20bd], [0x20c1, 0x20c1], [0x2105, 0x2105], [0x2113, 0x2113], [0x2116, 0x2116], [0x2122, 0x2122],
  [0x2126, 0x2126], [0x212e, 0x212e], [0x215b, 0x215e], [0x2202, 0x2202], [0x2206, 0x2206], [0x220f, 0x220f],
  [0x2211, 0x2212], [0x221a, 0x221a], [0x221e, 0x221e], [0x222b, 0x222b], [0x2248, 0x2248], [0x2260, 0x2260],
  [0x2264, 0x2265], [0x25a0, 0x25a0], [0x25ca, 0x25cb], [0x25cf, 0x25cf], [0xfb01, 0xfb04], [0xfffd, 0xfffd],
];

function dessinable(cp: number): boolean {
  // Line breaks and tabs are layout, not glyphs.
  if (cp === 0x0a || cp === 0x0d || cp === 0x09) return true;
  let bas = 0;
  let haut = ROBOTO.length - 1;
  while (bas <= haut) {
    const milieu = (bas + haut) >> 1;
    const [a, b] = ROBOTO[milieu];
    if (cp < a) haut = milieu - 1;
    else if (cp > b) bas = milieu + 1;
    else return true;
  }
  return false;
}

/**
 * The text without the characters the font lacks (an emoji, its joiners and variation selectors);
 * the double space a removal leaves becomes one. The narrow no-break space, which Roboto lacks
 * too, becomes an ordinary no-break space rather than disappearing.
 */
export function texteDessinable(texte: string): string {
  const t = texte.normalize('NFC').replace(/\u202F/g, '\u00A0');
  let sortie = '';
  let retire = false;
  for (const c of t) {
    if (dessinable(c.codePointAt(0)!)) sortie += c;
    else retire = true;
  }
  return retire ? sortie.replace(/ {2,}/g, ' ').replace(/^ +| +$/gm, '') : sortie;
}

/** A pdfmake description whose every `text` (and title) is drawable; images and numbers are left alone. */
export function textesDessinables<T>(noeud: T): T {
  return nettoyer(noeud, false) as T;
}

function nettoyer(noeud: unknown, texte: boolean): unknown {
  if (typeof noeud === 'string') return texte ? texteDessinable(noeud) : noeud;
  if (Array.isArray(noeud)) return noeud.map((n) => nettoyer(n, texte));
  if (noeud === null || typeof noeud !== 'object') return noeud;
  const copie: Record<string, unknown> = {};
  for (const [cle, valeur] of Object.entries(noeud)) copie[cle] = nettoyer(valeur, cle === 'text' || cle === 'title' || (texte && cle !== 'image'));
  return copie;
}
