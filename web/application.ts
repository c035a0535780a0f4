// Identity of the application, shown by several screens and written into exported files.
// The version is package.json's, the one number every part of the product reads.
import { version } from '../package.json';

export const APPLICATION = {
  nom: 'VELMOR Kadro Pro',
  version,
  identifiantPaquet: 'com.velmor.kadro_pro',
  codeCourt: 'KPR',
  finalite:
    'VELMOR Kadro Pro : Gestion complète hors ligne pour gérante de maquis, buvette et cabaret traditionnel — carte des plats locaux (poisson braisé, poulet DG, ndolè, saka-saka) et boissons fraîches, tables et additions, suivi des habitués et ardoises, livraisons de casiers brasserie et marché, caisse du soir et équipe.',
} as const;
