import { beforeEach, describe, expect, it } from 'vitest';
import {
  appliquerAffichage,
  appliquerTheme,
  CLE_FORM_BUREAU,
  CLE_FORM_TELEPHONE,
  lireAffichage,
  lireTheme,
} from './preferences';

beforeEach(() => localStorage.clear());

describe('theme', () => {
  it.each([
    ['an account choice', { 'velmor-theme-awa': 'sombre', 'velmor-theme': 'clair' }, 'awa', 'sombre'],
    ['an account key with another word', { 'velmor-theme-awa': 'noir', 'velmor-theme': 'sombre' }, 'awa', 'sombre'],
    ['the device value with a capital', { 'velmor-theme': 'Sombre' }, undefined, 'clair'],
    ['nothing stored', {}, 'awa', 'clair'],
  ])('reads %s', (_cas, stocke, compte, attendu) => {
    for (const [k, v] of Object.entries(stocke)) localStorage.setItem(k, v);
    expect(lireTheme(compte)).toBe(attendu);
  });

  it('applies to the root and stores for the device and the account', () => {
    appliquerTheme('sombre', 'awa');
    expect(document.documentElement.getAttribute('data-theme')).toBe('sombre');
    expect([localStorage.getItem('velmor-theme'), localStorage.getItem('velmor-theme-awa')]).toEqual(['sombre', 'sombre']);
  });
});

describe('form display', () => {
  const stocker = (cle: string, v: unknown) => localStorage.setItem(cle, typeof v === 'string' ? v : JSON.stringify(v));

  it.each([
    ['desktop, out of range and zero', false, { hauteurChampPx: 70, espacementLibellePx: 0 }, [56, 8]],
    ['desktop, not numbers', false, { hauteurChampPx: '48', espacementLibellePx: null }, [44, 8]],
    ['desktop, invalid JSON', false, '{oups', [44, 8]],
    ['phone, chosen values', true, { hauteurChampPx: 48, espacementLibellePx: 6 }, [48, 6]],
    ['phone, desktop values marked as chosen', true, { hauteurChampPx: 44, espacementLibellePx: 8, personnaliseParUtilisateur: true }, [44, 8]],
  ])('reads %s', (_cas, telephone, valeur, [h, g]) => {
    stocker(telephone ? CLE_FORM_TELEPHONE : CLE_FORM_BUREAU, valeur);
    expect(lireAffichage(telephone)).toEqual({ hauteurChampPx: h, espacementLibellePx: g });
  });

  it('rewrites an unchosen phone record holding the desktop values', () => {
    stocker(`${CLE_FORM_TELEPHONE}-awa`, { hauteurChampPx: 44, espacementLibellePx: 8, personnaliseParUtilisateur: false, versionSchema: 2 });
    expect(lireAffichage(true, 'awa')).toEqual({ hauteurChampPx: 40, espacementLibellePx: 2 });
    const attendu = { hauteurChampPx: 40, espacementLibellePx: 2, personnaliseParUtilisateur: false, versionSchema: 2 };
    expect(JSON.parse(localStorage.getItem(`${CLE_FORM_TELEPHONE}-awa`)!)).toEqual(attendu);
    expect(JSON.parse(localStorage.getItem(CLE_FORM_TELEPHONE)!)).toEqual(attendu);
  });

  it("prefers the account's record, else the device's", () => {
    stocker(CLE_FORM_BUREAU, { hauteurChampPx: 50, espacementLibellePx: 10 });
    expect(lireAffichage(false, 'paul')).toEqual({ hauteurChampPx: 50, espacementLibellePx: 10 });
    stocker(`${CLE_FORM_BUREAU}-paul`, { hauteurChampPx: 42, espacementLibellePx: 4 });
    expect(lireAffichage(false, 'paul')).toEqual({ hauteurChampPx: 42, espacementLibellePx: 4 });
  });

  it('applies clamped values as style variables and carries the stored flag over', () => {
    stocker(`${CLE_FORM_BUREAU}-awa`, { hauteurChampPx: 50, espacementLibellePx: 10, personnaliseParUtilisateur: true, versionSchema: 2 });
    expect(appliquerAffichage({ hauteurChampPx: 99, espacementLibellePx: 1 }, false, 'awa')).toEqual({ hauteurChampPx: 56, espacementLibellePx: 2 });
    const racine = document.documentElement.style;
    expect([racine.getPropertyValue('--velmor-field-height'), racine.getPropertyValue('--velmor-label-gap')]).toEqual(['56px', '2px']);
    for (const cle of [CLE_FORM_BUREAU, `${CLE_FORM_BUREAU}-awa`]) {
      expect(JSON.parse(localStorage.getItem(cle)!)).toEqual({ hauteurChampPx: 56, espacementLibellePx: 2, personnaliseParUtilisateur: true, versionSchema: 2 });
    }
  });
});
