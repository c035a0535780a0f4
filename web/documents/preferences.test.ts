import { beforeEach, describe, expect, it } from 'vitest';
import {
  alignementParDefaut,
  avecSurcharge,
  CLE_ALIGNEMENT,
  ecrirePreferences,
  LIGNE_ENTETE,
  lirePreferences,
  nettoyerPreferences,
  nombrePersonnalisations,
  preferencesParDefaut,
  resoudreAlignement,
} from './alignement';
import { CLE_ORIENTATION, lireOrientations, memoriserOrientation, reinitialiserOrientations } from './orientation';

beforeEach(() => localStorage.clear());

describe('orientation memory', () => {
  it.each([
    ['missing', null, { fiche: 'portrait', liste: 'landscape', vierge: 'landscape', contrat: 'portrait', derniere: 'portrait' }],
    ['not JSON', '{oups', { fiche: 'portrait', liste: 'landscape', vierge: 'landscape', contrat: 'portrait', derniere: 'portrait' }],
    ['one bad member', '{"liste":"carre","fiche":"landscape"}', { fiche: 'landscape', liste: 'landscape', vierge: 'landscape', contrat: 'portrait', derniere: 'portrait' }],
  ])('reads a %s memory', (_, stocke, attendu) => {
    if (stocke !== null) localStorage.setItem(CLE_ORIENTATION, stocke);
    expect(lireOrientations()).toEqual(attendu);
  });

  it('remembers a kind with the last choice, and resets to the recommendations', () => {
    expect(memoriserOrientation('vierge', 'portrait')).toMatchObject({ vierge: 'portrait', derniere: 'portrait' });
    expect(memoriserOrientation('fiche', 'landscape')).toMatchObject({ vierge: 'portrait', fiche: 'landscape', derniere: 'landscape' });
    expect(reinitialiserOrientations()).toMatchObject({ fiche: 'portrait', liste: 'landscape', vierge: 'landscape' });
    expect(localStorage.getItem(CLE_ORIENTATION)).toBeNull();
  });
});

describe('table layout preferences', () => {
  it('cleans a stored entry', () => {
    expect(
      nettoyerPreferences({ densiteGlobale: 'serre', colonnes: { prix: { h: 'right', v: 'diagonal' }, vide: { pad: 'x' } }, cellules: 3 }),
    ).toEqual({ densiteGlobale: 'normal', colonnes: { prix: { h: 'right' } }, cellules: {} });
    expect(nettoyerPreferences('texte')).toEqual(preferencesParDefaut());
    localStorage.setItem(CLE_ALIGNEMENT, '{pas du json');
    expect(lirePreferences('module1')).toEqual(preferencesParDefaut());
  });

  it.each([
    ['prix_unitaire', 'montant', 'right'],
    ['valeur_stock', 'calcule', 'right'],
    ['date_vente', 'date', 'center'],
    ['code_produit', 'texte', 'center'],
    ['id client', 'texte', 'center'],
    ['designation', 'texte', 'left'],
    ['tarif_special', 'texte', 'right'],
  ] as const)('default alignment of %s (%s) is %s', (cle, type, h) => {
    expect(alignementParDefaut(cle, type)).toBe(h);
  });

  it('a cell override wins over its column; the header override changes only the header', () => {
    let p = avecSurcharge(preferencesParDefaut(), { colonne: 'designation' }, { h: 'center' });
    p = avecSurcharge(p, { colonne: 'designation', ligne: 'r1' }, { h: 'right' });
    p = avecSurcharge(p, { colonne: 'prix', ligne: LIGNE_ENTETE }, { v: 'top' });
    const champ = { type: 'texte' as const };
    expect(resoudreAlignement(p, 'r1', 'designation', champ).h).toBe('right');
    expect(resoudreAlignement(p, 'r2', 'designation', champ).h).toBe('center');
    expect(resoudreAlignement(p, LIGNE_ENTETE, 'designation', champ).h).toBe('center');
    expect(resoudreAlignement(p, LIGNE_ENTETE, 'prix', champ).v).toBe('top');
    expect(resoudreAlignement(p, 'r1', 'prix', champ)).toEqual({ h: 'right', v: 'middle', pad: 'normal' });
    expect(nombrePersonnalisations(p)).toBe(3);
  });

  it('counts a changed global density once, and writes entries per register', () => {
    const p = ecrirePreferences('module2', { ...preferencesParDefaut(), densiteGlobale: 'compact' });
    expect(nombrePersonnalisations(p)).toBe(1);
    expect(lirePreferences('module2').densiteGlobale).toBe('compact');
    expect(lirePreferences('module1').densiteGlobale).toBe('normal');
  });
});
