// The menu as an order is taken: articles grouped by family, the ones sold last first, or the
// articles a search finds. Pure: the order panel only draws what this returns.
import { texteOuVide } from '../texte';
import { referenceAffichage } from './catalogue';
import { lignesDeVente } from './lignes';
import { normaliser } from './liste';
import { champLignes, type DefinitionModule, type Valeurs } from './modele';
import { moduleReference } from './formulaire';
import { nombre } from './valeurs';

export interface ArticleCommande {
  code: string;
  designation: string;
  prix: number;
}

export interface GroupeCommande {
  titre: string;
  articles: ArticleCommande[];
}

export const TITRE_DERNIERS_VENDUS = 'Derniers vendus';
export const TITRE_RECHERCHE = 'Résultats';
/** How many of the last-sold articles lead the menu. */
export const NOMBRE_DERNIERS_VENDUS = 6;

const quand = (f: Valeurs) => texteOuVide(f.modifie_le) || texteOuVide(f.cree_le);

/**
 * The menu of a register's line field: `articles` are the referenced register's records, `ventes`
 * the register's own (their lines tell what sold last). Empty when the register holds no lines.
 */
export function menuCommande(
  module: DefinitionModule,
  articles: readonly Valeurs[],
  ventes: readonly Valeurs[],
  recherche = '',
): GroupeCommande[] {
  const champ = champLignes(module);
  const cible = champ && moduleReference(champ);
  if (!champ?.lignes || !cible) return [];
  const cleCode = cible.champs.find((c) => c.unique)?.cle ?? 'id';
  const famille = champ.lignes.famille;
  const article = (f: Valeurs): ArticleCommande => ({
    code: texteOuVide(f[cleCode]).trim(),
    designation: referenceAffichage(f),
    prix: nombre(f[champ.lignes!.prix]),
  });
  // The read path already chose real or practice records.
  const offerts = articles.filter((f) => texteOuVide(f[cleCode]).trim() !== '');

  const q = normaliser(recherche.trim());
  if (q !== '') {
    const trouves = offerts.filter((f) => normaliser(`${referenceAffichage(f)} ${texteOuVide(f[cleCode])}`).includes(q));
    return trouves.length ? [{ titre: TITRE_RECHERCHE, articles: trouves.map(article) }] : [];
  }

  const parCode = new Map(offerts.map((f) => [texteOuVide(f[cleCode]).trim(), f]));
  const derniers: ArticleCommande[] = [];
  for (const v of [...ventes].sort((a, b) => quand(b).localeCompare(quand(a)))) {
    for (const l of lignesDeVente(v)) {
      const f = parCode.get(l.code_produit);
      if (f && !derniers.some((d) => d.code === l.code_produit)) derniers.push(article(f));
    }
    if (derniers.length >= NOMBRE_DERNIERS_VENDUS) break;
  }

  const options = cible.champs.find((c) => c.cle === famille)?.options ?? [];
  const rang = (nom: string) => (options.includes(nom) ? options.indexOf(nom) : options.length);
  const familles = [...new Set(offerts.map((f) => texteOuVide(f[famille]).trim() || 'Autres'))].sort((a, b) => rang(a) - rang(b) || a.localeCompare(b, 'fr'));
  const groupes = familles.map((titre) => ({
    titre,
    articles: offerts.filter((f) => (texteOuVide(f[famille]).trim() || 'Autres') === titre).map(article),
  }));
  return derniers.length ? [{ titre: TITRE_DERNIERS_VENDUS, articles: derniers.slice(0, NOMBRE_DERNIERS_VENDUS) }, ...groupes] : groupes;
}
