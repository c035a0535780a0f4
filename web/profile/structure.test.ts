import { beforeEach, describe, expect, it } from 'vitest';
import {
  brouillonInitial,
  champsDuPays,
  CLE_BROUILLON_ASSISTANT,
  ecrireBrouillonAssistant,
  fusionnerStructure,
  libellePays,
  lireBrouillonAssistant,
  paysParCode,
  structureDepuisAssistant,
  structureParDefaut,
  validerAssistant,
} from './structure';

describe('profile', () => {
  it('merges a stored profile over the defaults, keeping unknown fields', () => {
    const s = fusionnerStructure({ nomOrganisme: 'Chez Mama', niveaux: ['Quartier Moungali'], libre: 42 });
    expect(s).toMatchObject({ nomOrganisme: 'Chez Mama', niveaux: ['Quartier Moungali'], afficherLogo: false, devise: 'FCFA', libre: 42 });
    expect(fusionnerStructure('abîmé')).toEqual(structureParDefaut());
  });

  // A stored null (an older or restored profile) must not show as "null" in titles and documents.
  it.each([
    ['a text field', { nomOrganisme: null }, { nomOrganisme: 'Mon Entreprise' }],
    ['a switch', { afficherLogo: null, apposerCachet: true }, { afficherLogo: false, apposerCachet: true }],
    ['the letterhead lines', { niveaux: null }, { niveaux: [] }],
    ['the currency beside a stored country', { paysCode: 'SN', devise: null }, { paysCode: 'SN', devise: 'FCFA' }],
  ])('%s: a stored null keeps the default', (_quoi, stockee, attendu) => {
    expect(fusionnerStructure(stockee)).toMatchObject(attendu);
  });

  it('drops null images and extra fields, and keeps stored empty or false values', () => {
    const s = fusionnerStructure({ logoDataUrl: null, libre: null, signataireFonction: '', apposerSignature: false });
    expect(s).not.toHaveProperty('logoDataUrl');
    expect(s).not.toHaveProperty('libre');
    expect(s).toMatchObject({ signataireFonction: '', apposerSignature: false });
  });

  it.each([
    ['CD', { paysCode: 'CD', devise: 'CDF', mentionsDroite: 'République démocratique du Congo\nDevise : CDF (CDF)' }],
    ['SN', { paysCode: 'SN', devise: 'FCFA', mentionsDroite: 'Sénégal\nDevise : FCFA (XOF)' }],
    ['ZZ', { paysCode: 'CG', devise: 'FCFA', mentionsDroite: 'République du Congo\nDevise : FCFA (XAF)' }],
  ])('country %s sets its derived fields', (code, attendu) => expect(champsDuPays(code)).toEqual(attendu));

  it('labels a country with its prefix and currency', () => {
    expect(libellePays(paysParCode('CG'))).toBe('République du Congo (+242 — FCFA)');
  });
});

describe('first-run assistant', () => {
  beforeEach(() => localStorage.clear());

  it.each([
    ['  ', '123456', "L'identifiant Propriétaire est obligatoire."],
    ['awa', '12456', 'Le code PIN doit comporter exactement 6 chiffres.'],
    ['  ', '1', "L'identifiant Propriétaire est obligatoire."],
  ])('refuses %j / %j', (id, pin, erreur) => expect(validerAssistant(id, pin)).toEqual({ valide: false, erreur }));

  it('builds the profile from step 1 alone with the initial values of step 2', () => {
    expect(structureDepuisAssistant(brouillonInitial())).toEqual({
      ...structureParDefaut(),
      nomOrganisme: 'Mon Entreprise',
      villeSignature: 'Brazzaville',
      signataireNom: '',
      signataireFonction: 'Le Directeur',
    });
  });

  it('falls back to the defaults for emptied fields, except the signatory', () => {
    const s = structureDepuisAssistant({ ...brouillonInitial(), nomOrganisme: ' ', villeSignature: '', signataireFonction: '  ', signataireNom: ' Awa ' });
    expect(s).toMatchObject({ nomOrganisme: 'Mon Entreprise', villeSignature: 'Brazzaville', signataireFonction: 'Le Responsable', signataireNom: 'Awa' });
  });

  it('keeps its draft without the PIN, and ignores broken drafts or fields', () => {
    ecrireBrouillonAssistant({ ...brouillonInitial(), etape: 2, nomOrganisme: 'Le Baobab', pin: '123456' } as never);
    const brut = JSON.parse(localStorage.getItem(CLE_BROUILLON_ASSISTANT)!);
    expect(brut).not.toHaveProperty('pin');
    expect(lireBrouillonAssistant()).toMatchObject({ etape: 2, nomOrganisme: 'Le Baobab' });

    localStorage.setItem(CLE_BROUILLON_ASSISTANT, '{pas du json');
    expect(lireBrouillonAssistant()).toEqual(brouillonInitial());
    localStorage.setItem(CLE_BROUILLON_ASSISTANT, JSON.stringify({ etape: '2', identifiant: 7, villeSignature: 'Pointe-Noire' }));
    expect(lireBrouillonAssistant()).toEqual({ ...brouillonInitial(), villeSignature: 'Pointe-Noire' });
  });
});
