import { describe, expect, it } from 'vitest';
import { contientUnMot, texteErreur, texteOuVide } from './texte';

describe('text or empty', () => {
  it.each([
    [undefined, ''],
    [null, ''],
    ['', ''],
    [0, '0'],
    [false, 'false'],
    [12.5, '12.5'],
    [' a ', ' a '],
  ])('%j gives %j', (v, attendu) => expect(texteOuVide(v)).toBe(attendu));
});

describe('word test', () => {
  it.each([
    ['montant_total', ['total'], true],
    ['montant_total', ['TOTAL'], false],
    ['montant_total', [], false],
    ['', ['a'], false],
  ])('%j with %j gives %s', (texte, mots, attendu) => expect(contientUnMot(texte, mots)).toBe(attendu));
});

describe('error text', () => {
  it.each([
    ['a host rejection text', 'Dossier introuvable', 'Dossier introuvable'],
    ['an Error', new Error('Disque plein'), 'Disque plein'],
    ['a plugin error object', { message: 'Permission refusée', code: 3 }, 'Permission refusée'],
    ['an object without a text message', { message: 42 }, '[object Object]'],
    ['nothing', undefined, 'undefined'],
  ])('%s', (_cas, e, attendu) => expect(texteErreur(e)).toBe(attendu));
});
