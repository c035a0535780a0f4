// What a bill sold, article by article. A bill may hold lines (`lignes`); a bill without lines
// sold its "Article principal" times "Quantité servie", as bills always did.
// Kept free of the register model's imports: the model fills a record from its lines through here.
import { texteOuVide } from '../texte';
import { grouperNombre, nombre, verifierNombre } from './valeurs';

type Valeurs = Record<string, unknown>;

/** One line of a bill: an article of the menu by its code, how many, at what unit price. */
export interface LigneAddition {
  code_produit: string;
  quantite: number;
  prix_unitaire: number;
  /** The article's name when the line was taken, so a receipt reads the same after the menu changes. */
  designation?: string;
}

/** Lines read from a stored value, ignoring anything that is not a well-formed line. */
export function lireLignes(brutes: unknown): LigneAddition[] {
  if (!Array.isArray(brutes)) return [];
  const lignes: LigneAddition[] = [];
  for (const l of brutes) {
    if (l === null || typeof l !== 'object') continue;
    const o = l as Record<string, unknown>;
    const code = texteOuVide(o.code_produit).trim();
    if (code === '') continue;
    const ligne: LigneAddition = { code_produit: code, quantite: nombre(o.quantite), prix_unitaire: nombre(o.prix_unitaire) };
    const designation = texteOuVide(o.designation).trim();
    if (designation !== '') ligne.designation = designation;
    lignes.push(ligne);
  }
  return lignes;
}

/** The bill's stored lines, ignoring anything that is not a well-formed line. */
export function lignesAddition(addition: Valeurs): LigneAddition[] {
  return lireLignes(addition.lignes);
}

/** What the bill took out of stock: its lines, else its principal article and quantity. */
export function lignesDeVente(addition: Valeurs): LigneAddition[] {
  const lignes = lignesAddition(addition);
  if (lignes.length > 0) return lignes;
  const code = texteOuVide(addition.code_produit).trim();
  if (code === '') return [];
  return [{ code_produit: code, quantite: nombre(addition.quantite), prix_unitaire: nombre(addition.prix_unitaire) }];
}

export const montantLigne = (l: LigneAddition) => Math.max(0, l.quantite * l.prix_unitaire);

export const totalLignes = (lignes: readonly LigneAddition[]) => lignes.reduce((s, l) => s + montantLigne(l), 0);

/** The record's fields a line field fills: its principal article, quantity and unit price. */
export interface ChampsPrincipaux {
  article: string;
  quantite: string;
  prix: string;
}

/**
 * The principal fields that stand for the lines, so every reader of one article per bill stays
 * right: the article of the line with the largest amount (the first on a tie), the units served,
 * and the average unit price. Quantity times price always equals the lines' total: when the
 * average is not a whole number of FCFA, the bill reads as one order at its total price.
 * Empty when there are no lines: the principal fields are then the bill's own.
 */
export function principalDesLignes(brutes: unknown, champs: ChampsPrincipaux): Valeurs {
  const lignes = lireLignes(brutes);
  if (lignes.length === 0) return {};
  const principale = lignes.reduce((m, l) => (montantLigne(l) > montantLigne(m) ? l : m));
  const total = totalLignes(lignes);
  const unites = lignes.reduce((s, l) => s + Math.max(0, l.quantite), 0);
  let quantite = unites;
  let prix = unites > 0 ? total / unites : principale.prix_unitaire;
  if (!Number.isInteger(prix)) [quantite, prix] = [1, total];
  return { [champs.article]: principale.code_produit, [champs.quantite]: quantite, [champs.prix]: prix };
}

/** One line as people read it: "3 × Bière locale glacée 65 cl (KPR-ART-004) à 1 000". */
export function texteLigne(l: LigneAddition): string {
  const nom = l.designation ? `${l.designation} (${l.code_produit})` : `(${l.code_produit})`;
  return `${l.quantite} × ${nom} à ${grouperNombre(l.prix_unitaire)}`;
}

/** The lines in one readable text, " ; " between them; empty without lines. */
export function texteLignes(brutes: unknown): string {
  return lireLignes(brutes).map(texteLigne).join(' ; ');
}

// A line's text: quantity, "×" (or x, *), an optional name, the code in the last brackets, "à", price.
const MOTIF_LIGNE = /^(\S+)\s*[×xX*]\s*(.*?)\s*\(([^()]*)\)\s*à\s*(.+)$/;

/** The first fault of a line's quantity or price, or null. */
function faute(libelle: string, l: LigneAddition): string | null {
  if (!(l.quantite >= 1)) return `${libelle} : la quantité doit être au moins 1`;
  return verifierNombre(`${libelle} : quantité`, 'entier', l.quantite) ?? verifierNombre(`${libelle} : prix`, 'montant', l.prix_unitaire);
}

/** What is wrong with lines about to be saved (a quantity under 1, a price with decimals), or null. */
export function erreurLignes(brutes: unknown): string | null {
  const lignes = lireLignes(brutes);
  for (let i = 0; i < lignes.length; i++) {
    const e = faute(`Ligne ${i + 1} (${lignes[i].designation ?? lignes[i].code_produit})`, lignes[i]);
    if (e) return e.replace(/\.$/, '') + '.';
  }
  return null;
}

const nombreTexte = (t: string) => {
  const n = Number(t.replace(/\s/g, '').replace(/FCFA$/i, ''));
  return Number.isFinite(n) ? n : NaN;
};

/** Lines read back from their readable text; an empty text is no lines. */
export function lireTexteLignes(texte: string): { lignes: LigneAddition[] } | { refus: string } {
  const t = texte.trim();
  if (t === '') return { lignes: [] };
  const lignes: LigneAddition[] = [];
  // A new line starts after ";" where a quantity and "×" follow, so a ";" inside a name stays in it.
  const morceaux = t.split(/;(?=\s*\S+\s*[×xX*])/);
  for (let i = 0; i < morceaux.length; i++) {
    const m = MOTIF_LIGNE.exec(morceaux[i].trim());
    const libelle = `ligne de commande ${i + 1}`;
    if (!m || m[3].trim() === '')
      return { refus: `${libelle} illisible « ${morceaux[i].trim()} » (attendu : 3 × Article (CODE) à 1 000)` };
    const ligne: LigneAddition = { code_produit: m[3].trim(), quantite: nombreTexte(m[1]), prix_unitaire: nombreTexte(m[4]) };
    if (m[2].trim() !== '') ligne.designation = m[2].trim();
    const e = Number.isNaN(ligne.quantite) || Number.isNaN(ligne.prix_unitaire) ? `${libelle} : nombre illisible` : faute(libelle, ligne);
    if (e) return { refus: e.replace(/\.$/, '') };
    lignes.push(ligne);
  }
  return { lignes };
}

/**
 * One tap on an article: the lines taken since the bill was last saved (from index `depuis`) gain
 * one of it, or a new line is added; lines saved before stay as they were, so a later round is a
 * line of its own.
 */
export function ajouterArticle(brutes: unknown, depuis: number, article: { code: string; prix: number; designation: string }): LigneAddition[] {
  const lignes = lireLignes(brutes);
  const i = lignes.findIndex((l, k) => k >= depuis && l.code_produit === article.code);
  if (i >= 0) return lignes.map((l, k) => (k === i ? { ...l, quantite: l.quantite + 1 } : l));
  const nouvelle: LigneAddition = { code_produit: article.code, quantite: 1, prix_unitaire: article.prix };
  if (article.designation) nouvelle.designation = article.designation;
  return [...lignes, nouvelle];
}

/** One less of line `index`; the line goes when none is left. */
export function retirerUn(brutes: unknown, index: number): LigneAddition[] {
  return lireLignes(brutes).flatMap((l, k) => (k !== index ? [l] : l.quantite > 1 ? [{ ...l, quantite: l.quantite - 1 }] : []));
}

/** Line `index` at another unit price. */
export function changerPrix(brutes: unknown, index: number, prix: number): LigneAddition[] {
  return lireLignes(brutes).map((l, k) => (k === index ? { ...l, prix_unitaire: prix } : l));
}
