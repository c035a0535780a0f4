// Counting the shelf ("Inventaire"): the articles with the stock they should hold, the counts typed
// against them, what went missing in units and at the selling price, and its A4 document.
import { CLE_ATTENDU, CLE_COMPTE } from '../engine/catalogue';
import { appliquerDerives, ficheStockee, releveFait, tablesSources } from '../engine/derives';
import { valeursEdition } from '../engine/formulaire';
import { calculerChamps, type Valeurs } from '../engine/modele';
import { dateAffichage, formaterMontant, nombre, verifierNombre } from '../engine/valeurs';
import type { DescriptionRapport } from '../documents/description';
import type { Structure } from '../profile/structure';
import { texteOuVide } from '../texte';
import { ARTICLES, libelle, type Registres } from './soiree';

export const TITRE_ECARTS = "Écarts d'inventaire";
const LIBELLE_COMPTE = 'Stock compté';

export interface EcartInventaire {
  code: string;
  designation: string;
  attendu: number;
  compte: number;
  /** Counted minus expected: below zero, units went missing. */
  ecart: number;
  /** The difference at the selling price. */
  valeur: number;
}

export interface Inventaire {
  ecritures: { table: string; valeurs: Valeurs; versionBase: number }[];
  ecarts: EcartInventaire[];
  /** By article id: a count that is not a whole number of units. */
  erreurs: Record<string, string>;
}

const cle = (a: Valeurs) => `${texteOuVide(a.categorie)}\u0000${texteOuVide(a.designation).toLowerCase()}`;

/** The articles to count, with the stock they should hold, by family then name (`tables` in one mode). */
export function articlesACompter(tables: Registres): Valeurs[] {
  const sources = Object.fromEntries(tablesSources(ARTICLES).map((t) => [t, tables[t] ?? []]));
  return appliquerDerives(ARTICLES, tables[ARTICLES.table] ?? [], sources).sort((a, b) => cle(a).localeCompare(cle(b), 'fr'));
}

/** One counted article's difference, read from what its count stored. */
export function ecartArticle(a: Valeurs): EcartInventaire {
  const compte = nombre(a.quantite_stock);
  const attendu = nombre(a[CLE_ATTENDU]);
  const ecart = compte - attendu;
  return { code: texteOuVide(a.code_produit), designation: texteOuVide(a.designation), attendu, compte, ecart, valeur: ecart * nombre(a.prix_unitaire) };
}

/**
 * The counts typed against the articles shown (`saisies` by article id; empty is not counted):
 * each becomes the article's stock, stamped at `instant` beside the stock expected then.
 */
export function inventaire(articles: readonly Valeurs[], saisies: Readonly<Record<string, string>>, instant: Date): Inventaire {
  const r: Inventaire = { ecritures: [], ecarts: [], erreurs: {} };
  for (const a of articles) {
    const id = texteOuVide(a.id);
    const texte = (saisies[id] ?? '').trim();
    if (texte === '') continue;
    const erreur = verifierNombre(LIBELLE_COMPTE, 'entier', texte);
    if (erreur) {
      r.erreurs[id] = erreur;
      continue;
    }
    const stockee = ficheStockee(a);
    const valeurs = calculerChamps(ARTICLES, releveFait(ARTICLES, { ...valeursEdition(ARTICLES, stockee), quantite_stock: Number(texte) }, nombre(a.quantite_stock), instant));
    r.ecritures.push({ table: ARTICLES.table, valeurs, versionBase: Number(stockee.version_enregistrement) || 1 });
    r.ecarts.push(ecartArticle(valeurs));
  }
  return r;
}

/** The last inventory: the articles counted at the latest count that knew what to expect. */
export function dernierInventaire(articles: readonly Valeurs[]): { le: string; ecarts: EcartInventaire[] } | undefined {
  const comptes = articles.filter((a) => texteOuVide(a[CLE_COMPTE]) !== '' && texteOuVide(a[CLE_ATTENDU]).trim() !== '');
  if (comptes.length === 0) return undefined;
  const le = comptes.reduce((max, a) => (texteOuVide(a[CLE_COMPTE]) > max ? texteOuVide(a[CLE_COMPTE]) : max), '');
  const ecarts = comptes.filter((a) => a[CLE_COMPTE] === le).sort((a, b) => cle(a).localeCompare(cle(b), 'fr')).map(ecartArticle);
  return { le, ecarts };
}

/** Local "JJ/MM/AAAA HH:MM" of an instant. */
function moment(le: string): { jour: string; heure: string } {
  const d = new Date(le);
  const deux = (n: number) => String(n).padStart(2, '0');
  return { jour: dateAffichage(d.getDate(), d.getMonth() + 1, d.getFullYear()), heure: `${deux(d.getHours())}:${deux(d.getMinutes())}` };
}

/** ecarts-inventaire-AAAA-MM-JJ-HHMM.pdf: sorts by date in a folder. */
export function nomFichierEcarts(le: string): string {
  const { jour, heure } = moment(le);
  const [j, m, a] = jour.split('/');
  return `ecarts-inventaire-${a}-${m}-${j}-${heure.replace(':', '')}.pdf`;
}

const signe = (n: number, texte: string) => (n > 0 ? `+${texte}` : texte);

export function descriptionEcarts(ecarts: readonly EcartInventaire[], le: string, structure: Structure): DescriptionRapport {
  const montant = (n: number) => signe(n, formaterMontant(n, structure.devise));
  const { jour, heure } = moment(le);
  const somme = (f: (e: EcartInventaire) => number) => ecarts.reduce((s, e) => s + f(e), 0);
  const manquants = ecarts.filter((e) => e.ecart < 0).length;
  return {
    titre: `${TITRE_ECARTS} — ${jour} ${heure}`,
    dateDocument: jour,
    structure,
    sections: [
      {
        titre: `Articles comptés (${ecarts.length}), dont ${manquants} en manque`,
        entetes: [libelle(ARTICLES, 'code_produit'), libelle(ARTICLES, 'designation'), 'Stock attendu', LIBELLE_COMPTE, 'Écart (unités)', `Écart (${libelle(ARTICLES, 'prix_unitaire')})`],
        lignes: ecarts.map((e) => [e.code, e.designation, String(e.attendu), String(e.compte), signe(e.ecart, String(e.ecart)), montant(e.valeur)]),
        ligneTotaux: ['TOTAL', '', String(somme((e) => e.attendu)), String(somme((e) => e.compte)), signe(somme((e) => e.ecart), String(somme((e) => e.ecart))), montant(somme((e) => e.valeur))],
        alignements: ['left', 'left', 'right', 'right', 'right', 'right'],
        largeursColonnes: ['15%', '31%', '12%', '12%', '12%', '18%'],
        vide: 'Aucun article compté.',
      },
    ],
    densiteTableau: 'normal',
    signable: true,
    orientation: 'portrait',
  };
}
