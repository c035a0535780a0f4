// A quick entry on a phone: what the register names as essential comes first, the rest folds under
// "Plus de détails". A required field that nothing fills stays in view, so a quick save can succeed.
import { texteOuVide } from '../texte';
import { champsDeGrille, valeursParDefaut, type DefinitionChamp, type DefinitionModule } from './modele';
import { rempliParReference } from './formulaire';

export interface SaisieRapide {
  essentiels: DefinitionChamp[];
  details: DefinitionChamp[];
}

/** Both parts in field order; null when the register names no essential field (the whole form shows). */
export function partagerSaisieRapide(module: DefinitionModule, auteur = ''): SaisieRapide | null {
  const cles = module.essentiels;
  if (!cles || cles.length === 0) return null;
  const defaut = valeursParDefaut(module, auteur);
  const essentiel = (c: DefinitionChamp) =>
    cles.includes(c.cle) ||
    (c.obligatoire && c.type !== 'calcule' && texteOuVide(defaut[c.cle]).trim() === '' && !rempliParReference(module, c));
  return {
    essentiels: champsDeGrille(module.champs).filter(essentiel),
    details: champsDeGrille(module.champs).filter((c) => !essentiel(c)),
  };
}
