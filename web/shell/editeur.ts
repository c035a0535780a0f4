// The publisher's identity, fixed at build time: shown on certificates and on the about screen.
import { CACHET_EDITEUR, LOGO_EDITEUR, SIGNATURE_EDITEUR } from './imagesEditeur';

export const EDITEUR = {
  nom: 'VELMOR',
  slogan: 'Des outils de gestion simples, fiables et hors ligne',
  telephoneSupport: '+242 06 512 40 40',
  fonctionSignataire: 'Le Manager',
  nomSignataire: 'Joël Mabiala-Nzaou',
  adresseWeb: 'https://www.velmor.example',
  logo: LOGO_EDITEUR,
  signature: SIGNATURE_EDITEUR,
  cachet: CACHET_EDITEUR,
} as const;
