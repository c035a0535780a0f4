// The order panel of a register whose records hold lines: the menu as large buttons (last sold
// first, then by family, or what a search finds), one tap per article, and the lines taken.
import { useMemo, useState } from 'react';
import { menuCommande } from '../engine/commande';
import { ajouterArticle, changerPrix, lireLignes, montantLigne, retirerUn, type LigneAddition } from '../engine/lignes';
import type { DefinitionChamp, DefinitionModule, Valeurs } from '../engine/modele';
import { formaterMontant, lireNombreSaisi } from '../engine/valeurs';
import { ChampNombre } from './ChampsFormulaire';

export interface PriseCommandeProps {
  module: DefinitionModule;
  champ: DefinitionChamp;
  valeurs: Valeurs;
  /** Lines saved before the form opened: a tap never adds to them, so a later round is a line of its own. */
  depuis: number;
  /** The referenced register's records (the menu) and this register's own (what sold last). */
  articles: readonly Valeurs[];
  ventes: readonly Valeurs[];
  devise: string;
  peutModifierPrix: boolean;
  erreur?: string;
  onChange: (lignes: LigneAddition[]) => void;
}

const nomLigne = (l: LigneAddition) => l.designation ?? l.code_produit;

export function PriseCommande(p: PriseCommandeProps) {
  const [recherche, setRecherche] = useState('');
  const groupes = useMemo(() => menuCommande(p.module, p.articles, p.ventes, recherche), [p.module, p.articles, p.ventes, recherche]);
  const brutes = p.valeurs[p.champ.cle];
  const lignes = lireLignes(brutes);
  const prises = (code: string) => lignes.reduce((n, l, i) => (i >= p.depuis && l.code_produit === code ? n + l.quantite : n), 0);

  return (
    <section className="velmor-commande" aria-label={p.champ.libelle}>
      <input
        type="search"
        className="velmor-commande-recherche"
        aria-label="Rechercher un article"
        placeholder="Rechercher un article…"
        value={recherche}
        onChange={(e) => setRecherche(e.target.value)}
      />
      {groupes.length === 0 && <p className="velmor-commande-vide">{recherche ? 'Aucun article trouvé.' : 'La carte est vide.'}</p>}
      {groupes.map((g) => (
        <div key={g.titre} role="group" aria-label={g.titre} className="velmor-commande-groupe">
          <h3>{g.titre}</h3>
          <div className="velmor-commande-articles">
            {g.articles.map((a) => {
              const n = prises(a.code);
              return (
                <button
                  key={a.code}
                  type="button"
                  className={`velmor-commande-article${n > 0 ? ' choisi' : ''}`}
                  onClick={() => p.onChange(ajouterArticle(brutes, p.depuis, a))}
                >
                  <span className="velmor-commande-nom">{a.designation}</span>
                  <span className="velmor-commande-prix">{formaterMontant(a.prix, p.devise)}</span>
                  {n > 0 && <span className="velmor-commande-nombre">{`× ${n}`}</span>}
                </button>
              );
            })}
          </div>
        </div>
      ))}
      {lignes.length > 0 && (
        <ul className="velmor-commande-lignes" aria-label="Lignes de la commande">
          {lignes.map((l, i) => (
            <li key={`${i}-${l.code_produit}`} className={i < p.depuis ? 'servie' : undefined}>
              <span className="velmor-commande-ligne-texte">{`${l.quantite} × ${nomLigne(l)}`}</span>
              {p.peutModifierPrix && (
                <label className="velmor-commande-prix-ligne">
                  <span aria-hidden="true">à</span>
                  <ChampNombre
                    commun={{ id: `prix-ligne-${i}`, 'aria-label': `Prix de ${nomLigne(l)}` }}
                    type="montant"
                    placeholder=""
                    valeur={l.prix_unitaire}
                    onChange={(t) => {
                      const lu = lireNombreSaisi(t);
                      if (typeof lu === 'number') p.onChange(changerPrix(brutes, i, lu));
                    }}
                  />
                </label>
              )}
              <span className="velmor-commande-montant">{formaterMontant(montantLigne(l), p.devise)}</span>
              <button type="button" className="velmor-bouton" aria-label={`Retirer un ${nomLigne(l)}`} onClick={() => p.onChange(retirerUn(brutes, i))}>
                −
              </button>
            </li>
          ))}
        </ul>
      )}
      {p.erreur && (
        <p className="velmor-erreur-champ" role="alert">
          {p.erreur}
        </p>
      )}
    </section>
  );
}
