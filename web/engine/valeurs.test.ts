import {
  afficherNombreSaisi,
  aujourdhui,
  formaterMontant,
  isoVersAffichage,
  lireNombreSaisi,
  verifierNombre,
  masquerDate,
  validerDate,
  validerDateEnCours,
} from './valeurs';

const FORMAT = 'Format attendu : JJ/MM/AAAA (ex. 20/11/2026).';
const MOIS = 'Le mois doit être compris entre 01 et 12.';
const ANNEE = "L'année doit être comprise entre 1900 et 2100.";
const JOUR = 'Le jour doit être compris entre 01 et 31.';
const OBLIGATOIRE = 'La date est obligatoire (format JJ/MM/AAAA).';
const NBSP = '\u00A0';
const NNBSP = '\u202F';

describe('complete date check', () => {
  it.each([
    ['29/02/2024', '2024-02-29'],
    [' 20/11/2026 ', '2026-11-20'],
    ['05/06/1905', '1905-06-05'],
    ['31/12/2100', '2100-12-31'],
    ['01/01/1900', '1900-01-01'],
  ])('%j is valid with ISO %s', (texte, iso) => {
    expect(validerDate(texte)).toEqual({ valide: true, iso });
  });

  it.each([
    ['1/2/2026', FORMAT],
    ['2026-11-20', FORMAT],
    ['20/11/26', FORMAT],
    ['', FORMAT],
    ['13/13/2026', MOIS],
    ['45/00/2026', MOIS],
    ['05/06/1899', ANNEE],
    ['32/01/2101', ANNEE],
    ['31/02/2026', "La date 31/02/2026 n'existe pas dans le calendrier."],
    ['29/02/2100', "La date 29/02/2100 n'existe pas dans le calendrier."],
    ['29/02/2025', "La date 29/02/2025 n'existe pas dans le calendrier."],
    [' 00/03/2026', "La date 00/03/2026 n'existe pas dans le calendrier."],
    ['31/04/2026', "La date 31/04/2026 n'existe pas dans le calendrier."],
  ])('%j fails with its first message', (texte, erreur) => {
    expect(validerDate(texte)).toEqual({ valide: false, erreur });
  });
});

describe('date check while typing', () => {
  it.each([
    ['', true, OBLIGATOIRE],
    ['  ', true, OBLIGATOIRE],
    ['3', true, null],
    ['32', true, JOUR],
    ['00', false, JOUR],
    ['20/1', false, null],
    ['20/13', false, MOIS],
    ['20/11/20', false, null],
    ['31/02/2026', false, "La date 31/02/2026 n'existe pas dans le calendrier."],
  ])('%j (required %s) gives %j', (texte, obligatoire, erreur) => {
    const r = validerDateEnCours(texte, obligatoire);
    expect(r.valide ? null : r.erreur).toBe(erreur);
  });

  it('is valid when empty and optional, and gives the ISO form once complete', () => {
    expect(validerDateEnCours('', false)).toEqual({ valide: true });
    expect(validerDateEnCours('20/11/2026', true)).toEqual({ valide: true, iso: '2026-11-20' });
  });
});

describe('date typing mask', () => {
  it('shows each step while the digits of 20112026 are typed', () => {
    let saisi = '';
    const vus: string[] = [];
    for (const c of '20112026') {
      saisi = masquerDate(saisi + c);
      vus.push(saisi);
    }
    expect(vus).toEqual([
      '2', '20', '20/1', '20/11', '20/11/2', '20/11/20', '20/11/202', '20/11/2026',
    ]);
  });

  it.each([
    ['2026-11-20', '20/11/2026'],
    [' 2026-11-20T10:30:00.000Z', '20/11/2026'],
    ['20a11b2026', '20/11/2026'],
    ['201120261234', '20/11/2026'],
    ['abc', ''],
    ['1.2', '12'],
  ])('%j becomes %j', (brut, attendu) => {
    expect(masquerDate(brut)).toBe(attendu);
  });
});

describe('ISO to display date, and today', () => {
  it.each([
    ['2026-11-20', '20/11/2026'],
    ['2026-11-20T08:00:00.000Z', '20/11/2026'],
    ['20/11/2026', '20/11/2026'],
    ['bientôt', 'bientôt'],
  ])('%j → %j', (texte, attendu) => {
    expect(isoVersAffichage(texte)).toBe(attendu);
  });

  it('gives the local date, zero-padded', () => {
    vi.useFakeTimers();
    try {
      vi.setSystemTime(new Date(2026, 2, 7, 23, 59));
      expect(aujourdhui()).toBe('07/03/2026');
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('reading a typed number', () => {
  it.each([
    ['1 234 567', 1234567],
    [`1${NBSP}234${NNBSP}567`, 1234567],
    ['12,5', '12,5'],
    ['12.', '12.'],
    ['-', '-'],
    ['-45', '-45'],
    ['4a5', 45],
    ['abc', ''],
    ['', ''],
    ['999999999999', 999999999999],
    ['9'.repeat(20), '9'.repeat(20)],
  ])('%j → %j', (texte, attendu) => {
    expect(lireNombreSaisi(texte)).toBe(attendu);
  });
});

describe('checking a whole-number value', () => {
  const P = 'Le champ « Prix » ';
  it.each([
    [4500, 'montant', null],
    ['', 'montant', null],
    [999999999999, 'montant', null],
    ['-', 'entier', `${P}ne peut pas être négatif.`],
    ['-5', 'entier', `${P}ne peut pas être négatif.`],
    [-5, 'montant', `${P}ne peut pas être négatif.`],
    ['12,5', 'montant', `${P}attend un nombre entier : les montants en FCFA n'ont pas de décimales.`],
    ['12,', 'entier', `${P}attend un nombre entier.`],
    ['abc', 'entier', `${P}attend un nombre.`],
    ['9'.repeat(20), 'montant', `${P}ne peut pas dépasser 999${NBSP}999${NBSP}999${NBSP}999.`],
    [1e12, 'montant', `${P}ne peut pas dépasser 999${NBSP}999${NBSP}999${NBSP}999.`],
  ])('%j (%s)', (valeur, type, attendu) => {
    expect(verifierNombre('Prix', type, valeur)).toBe(attendu);
  });
});

describe('showing a typed number', () => {
  it.each([
    [1234567, false, `1${NNBSP}234${NNBSP}567`],
    [1234567, true, '1234567'],
    ['1 234', false, `1${NNBSP}234`],
    ['12,5', false, '12,5'],
    [-1234, false, `-1${NNBSP}234`],
    ['9'.repeat(20), false, '9'.repeat(20)],
    [999, false, '999'],
    ['abc', false, 'abc'],
    ['', false, ''],
  ])('%j (focus %s) shows %j', (valeur, focus, attendu) => {
    expect(afficherNombreSaisi(valeur, 'montant', focus)).toBe(attendu);
  });
});

describe('amount text', () => {
  it.each([
    [4500, undefined, `4${NBSP}500 FCFA`],
    [-1234.5, undefined, `-1${NBSP}234 FCFA`],
    [2.5, undefined, '3 FCFA'],
    [-2.5, undefined, '-2 FCFA'],
    [-0.4, undefined, '0 FCFA'],
    ['', undefined, '0 FCFA'],
    [null, undefined, '0 FCFA'],
    ['abc', undefined, '0 FCFA'],
    ['342000', undefined, `342${NBSP}000 FCFA`],
    [1234567, 'XAF', `1${NBSP}234${NBSP}567 XAF`],
    [1e21, '', `1${NBSP}000${NBSP}000${NBSP}000${NBSP}000${NBSP}000${NBSP}000${NBSP}000 FCFA`],
  ])('%j with label %j → %j', (valeur, devise, attendu) => {
    expect(formaterMontant(valeur, devise)).toBe(attendu);
  });
});
