import { codewordsCorrection, codewordsDonnees, creerQrCode, MESSAGE_QR_TROP_LONG, qrCodeSvg } from './qr';

// Node's types stay out of the page's type set, so the one Node call the decoding needs is typed here.
type ExecFileSync = (commande: string, args: string[], options: { input: string | Uint8Array }) => Uint8Array;
const MODULE_PROCESSUS = 'node:child_process';
const { execFileSync } = (await import(/* @vite-ignore */ MODULE_PROCESSUS)) as { execFileSync: ExecFileSync };

const PREFIXE = 'data:image/svg+xml;charset=utf-8,';
const LIEN = 'http://192.168.1.20:47820/rejoindre-equipe?invite=012345';

const octets = (texte: string) => new TextEncoder().encode(texte);

/** An ASCII text of exactly `n` bytes that starts like a join link and varies its bytes. */
function texteDe(n: number): string {
  return (LIEN + '&n=' + 'abcdefghijklmnopqrstuvwxyz0123456789-._~'.repeat(6)).slice(0, n);
}

/** A text of exactly `n` UTF-8 bytes mixing 1-, 2- and 3-byte characters (é, «, », –, €). */
function texteAccentueDe(n: number): string {
  let texte = '';
  for (const car of Array.from('Équipe « Chez Awa » – café, thé, bière à 500 € ; '.repeat(4))) {
    if (octets(texte + car).length > n) break;
    texte += car;
    if (octets(texte).length === n) return texte;
  }
  return texte + 'x'.repeat(n - octets(texte).length);
}

function svgDe(uri: string): string {
  expect(uri.startsWith(PREFIXE)).toBe(true);
  return decodeURIComponent(uri.slice(PREFIXE.length));
}

function uriDe(texte: string, taille?: number) {
  const r = creerQrCode(texte, taille);
  if (!r.ok) throw new Error(r.message);
  return r;
}

describe('version chosen by byte count', () => {
  it.each([
    [1, 1, 21],
    [17, 1, 21],
    [18, 2, 25],
    [32, 2, 25],
    [33, 3, 29],
    [53, 3, 29],
    [54, 4, 33],
    [78, 4, 33],
    [79, 5, 37],
    [106, 5, 37],
    [107, 6, 41],
    [134, 6, 41],
    [135, 7, 45],
    [154, 7, 45],
    [155, 8, 49],
    [192, 8, 49],
  ])('%i bytes → version %i (%i modules)', (n, version, modules) => {
    const r = uriDe(texteDe(n));
    expect(r.version).toBe(version);
    expect(svgDe(r.uri)).toContain(`viewBox="0 0 ${modules + 8} ${modules + 8}"`);
  });

  it('counts UTF-8 bytes, not characters: "é" takes two', () => {
    expect(uriDe('é'.repeat(8) + 'a').version).toBe(1);
    expect(uriDe('é'.repeat(9)).version).toBe(2);
    expect(uriDe('é'.repeat(96)).version).toBe(8);
  });

  it('refuses a text longer than 192 bytes instead of cutting it', () => {
    for (const texte of [texteDe(193), 'é'.repeat(96) + 'a', 'é'.repeat(97), texteDe(1000)]) {
      expect(creerQrCode(texte)).toEqual({ ok: false, message: MESSAGE_QR_TROP_LONG });
      expect(qrCodeSvg(texte)).toBe('');
    }
    expect(MESSAGE_QR_TROP_LONG).toBe('Lien trop long pour un QR code (192 octets au plus).');
  });
});

describe('data codewords', () => {
  it('writes mode, count, bytes, terminator, then pads 236 and 17 alternately', () => {
    // 0100 | 00000010 | 01000001 | 01000010 | 0000 → 40 24 14 20, then pad codewords to 19.
    expect(Array.from(codewordsDonnees(octets('AB'), 1))).toEqual([
      0x40, 0x24, 0x14, 0x20, 236, 17, 236, 17, 236, 17, 236, 17, 236, 17, 236, 17, 236, 17, 236,
    ]);
  });

  it.each([
    [15, 1, [236, 17]],
    [16, 1, [236]],
    [17, 1, []],
    [192, 8, []],
  ])('%i bytes in version %i end with pad codewords %j', (n, version, pads) => {
    const texte = octets(texteDe(n));
    const donnees = Array.from(codewordsDonnees(texte, version));
    const utiles = donnees.length - pads.length;
    expect(donnees.slice(utiles)).toEqual(pads);
    // With the 12-bit header, the last text byte's low nibble opens the last useful codeword.
    expect(donnees[utiles - 1]).toBe((texte[n - 1] & 0x0f) << 4);
  });
});

describe('Reed–Solomon', () => {
  // Field product computed independently of the encoder's tables: shift-and-add modulo 0x11D.
  function produit(a: number, b: number): number {
    let r = 0;
    for (; b > 0; b >>= 1, a = a & 0x80 ? ((a << 1) ^ 0x11d) & 0xff : a << 1) if (b & 1) r ^= a;
    return r;
  }

  it('matches published 10-codeword examples', () => {
    // "01234567" and "HELLO WORLD" in version 1-M: the EC codewords are the same whatever the mode.
    const exemples = [
      [
        [0x10, 0x20, 0x0c, 0x56, 0x61, 0x80, 0xec, 0x11, 0xec, 0x11, 0xec, 0x11, 0xec, 0x11, 0xec, 0x11],
        [0xa5, 0x24, 0xd4, 0xc1, 0xed, 0x36, 0xc7, 0x87, 0x2c, 0x55],
      ],
      [
        [32, 91, 11, 120, 209, 114, 220, 77, 67, 64, 236, 17, 236, 17, 236, 17],
        [196, 35, 39, 119, 235, 215, 231, 226, 93, 23],
      ],
    ];
    for (const [donnees, correction] of exemples) {
      expect(Array.from(codewordsCorrection(donnees, 10))).toEqual(correction);
    }
  });

  it.each([
    [19, 7],
    [34, 10],
    [55, 15],
    [80, 20],
    [108, 26],
    [68, 18],
    [78, 20],
    [97, 24],
  ])('a block of %i data codewords with %i EC codewords vanishes at α^0…α^(n−1)', (k, n) => {
    const donnees = Array.from({ length: k }, (_, i) => (i * 151 + k * 7 + 13) & 0xff);
    const mot = [...donnees, ...codewordsCorrection(donnees, n)];
    for (let i = 0, alpha = 1; i < n; i++, alpha = produit(alpha, 2)) {
      let valeur = 0;
      for (const c of mot) valeur = produit(valeur, alpha) ^ c;
      expect(valeur, `α^${i}`).toBe(0);
    }
  });
});

describe('SVG data URI', () => {
  it('is a 220-pixel square by default with a 4-module quiet zone, percent-encoded as a URI component', () => {
    const { uri } = uriDe('A');
    const svg = svgDe(uri);
    const entete =
      '<svg xmlns="http://www.w3.org/2000/svg" width="220" height="220" viewBox="0 0 29 29">' +
      '<rect width="100%" height="100%" fill="#FFFFFF"/><path fill="#111318" d="';
    expect(svg.startsWith(entete) && svg.endsWith('"/></svg>')).toBe(true);
    expect(svg.slice(entete.length, -'"/></svg>'.length)).toMatch(/^(M\d+,\d+h1v1h-1z)+$/);
    expect(uri).toBe(PREFIXE + encodeURIComponent(svg));
    // The top-left finder's corner module is the first dark one, at (4, 4).
    expect(svg).toContain('d="M4,4h1v1h-1z');
    expect(svgDe(qrCodeSvg('A', 200))).toContain('width="200" height="200" viewBox="0 0 29 29"');
  });

  it('gives the same text for the same input, and converts any value to text first', () => {
    expect(qrCodeSvg(LIEN)).toBe(qrCodeSvg(LIEN));
    expect(qrCodeSvg(123456)).toBe(qrCodeSvg('123456'));
    expect(qrCodeSvg(LIEN)).not.toBe(qrCodeSvg(LIEN.replace('012345', '012346')));
  });
});

describe('independent decoding (rsvg-convert then zbarimg)', () => {
  /**
   * Rasterises the data URI's SVG at its own pixel size and returns the text zbarimg read. Without an ECI
   * header zbarimg guesses a charset and converts, even with --raw (short UTF-8 such as "café" comes out as
   * Shift-JIS kanji); -Sbinary hands back the symbol's bytes untouched, which must be the text's UTF-8.
   */
  function lire(uri: string): string {
    const png = execFileSync('rsvg-convert', [], { input: svgDe(uri) });
    const octetsLus = execFileSync('zbarimg', ['--nodbus', '--raw', '-q', '-Sbinary', '-'], { input: png });
    return new TextDecoder('utf-8', { fatal: true }).decode(octetsLus);
  }

  type Cas = [nom: string, texte: string, taille: number, version: number];
  // Every version filled to its last byte, plus accented texts whose 2- and 3-byte characters cross codewords.
  const cas: Cas[] = [
    ['join link at the invitation size', LIEN, 200, 4],
    ...[17, 32, 53, 78, 106, 134, 154, 192].map((n, i): Cas => [`${n} ASCII bytes`, texteDe(n), 220, i + 1]),
    ['short accented text', 'café', 220, 1],
    ...[17, 53, 134, 192].map((n, i): Cas => [`${n} accented bytes`, texteAccentueDe(n), 220, [1, 3, 6, 8][i]]),
  ];
  it.each(cas)('%s decodes to the exact text', (_nom, texte, taille, version) => {
    const r = uriDe(texte, taille);
    expect(r.version).toBe(version);
    expect(lire(r.uri)).toBe(texte);
  });
});
