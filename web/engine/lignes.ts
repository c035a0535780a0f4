// What a bill sold, article by article. A bill may hold lines (`lignes`); a bill without lines
// sold its "Article principal" times "Quantité servie", as bills always did.
import { texteOuVide } from '../texte';
import type { Valeurs } from './modele';
import { nombre } from './valeurs';

/** One line of a bill: an article of the menu by its code, how many, at what unit price. */
export interface LigneAddition {
  code_produit: string;
  quantite: number;
  prix_unitaire: number;
}

/** The bill's stored lines, ignoring anything that is not a well-formed line. */
export function lignesAddition(addition: Valeurs): LigneAddition[] {
  const brutes = addition.lignes;
  if (!Array.isArray(brutes)) return [];
  const lignes: LigneAddition[] = [];
  for (const l of brutes) {
    if (l === null || typeof l !== 'object') continue;
    const o = l as Record<string, unknown>;
    const code = texteOuVide(o.code_produit).trim();
    if (code === '') continue;
    lignes.push({ code_produit: code, quantite: nombre(o.quantite), prix_unitaire: nombre(o.prix_unitaire) });
  }
  return lignes;
}

/** What the bill took out of stock: its lines, else its principal article and quantity. */
export function lignesDeVente(addition: Valeurs): LigneAddition[] {
  const lignes = lignesAddition(addition);
  if (lignes.length > 0) return lignes;
  const code = texteOuVide(addition.code_produit).trim();
  if (code === '') return [];
  return [{ code_produit: code, quantite: nombre(addition.quantite), prix_unitaire: nombre(addition.prix_unitaire) }];
}
