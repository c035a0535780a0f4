// "Inventaire": the owner types what is on the shelf against the stock expected; saving records
// the counts, and the differences print as "Écarts d'inventaire".
import { useCallback, useEffect, useMemo, useState } from 'react';
import { cheminMagasin } from '../store/cheminMagasin';
import { rapportEnBase64 } from '../documents/pdf';
import { enregistrerFichier } from '../platform/fichiers';
import type { Valeurs } from '../engine/modele';
import { formaterMontant, nombre } from '../engine/valeurs';
import { normaliser } from '../engine/liste';
import type { Structure } from '../profile/structure';
import { texteErreur, texteOuVide } from '../texte';
import {
  articlesACompter, dernierInventaire, descriptionEcarts, inventaire, nomFichierEcarts, TITRE_ECARTS, type EcartInventaire,
} from './inventaire';
import { ACHATS, ADDITIONS, ARTICLES } from './soiree';
import './rapports.css';

interface Props {
  identifiant: string;
  formation: boolean;
  structure: Structure;
  /** After counts are written: the shell recounts and shares them. */
  onEnregistre: () => void;
}

type Dernier = { le: string; ecarts: EcartInventaire[] };

export function EcranInventaire(p: Props) {
  const chemin = useMemo(() => cheminMagasin(p.identifiant, p.formation), [p.identifiant, p.formation]);
  const [articles, setArticles] = useState<Valeurs[] | null>(null);
  const [dernier, setDernier] = useState<Dernier | undefined>();
  const [saisies, setSaisies] = useState<Record<string, string>>({});
  const [recherche, setRecherche] = useState('');
  const [message, setMessage] = useState('');
  const [enCours, setEnCours] = useState(false);
  const montant = (n: number) => formaterMontant(n, p.structure.devise);

  const charger = useCallback(async () => {
    const tables = [ARTICLES, ADDITIONS, ACHATS].map((m) => m.table);
    const lues = await Promise.all(tables.map((t) => chemin.lire(t)));
    const r = Object.fromEntries(tables.map((t, i) => [t, lues[i]]));
    setArticles(articlesACompter(r));
    setDernier(dernierInventaire(r[ARTICLES.table]));
  }, [chemin]);

  useEffect(() => {
    charger().catch((e) => setMessage(`Lecture des données locales impossible : ${texteErreur(e)}`));
  }, [charger]);

  const apercu = useMemo(() => (articles ? inventaire(articles, saisies, new Date()) : undefined), [articles, saisies]);
  const ecartTotal = apercu?.ecarts.reduce((s, e) => s + e.valeur, 0) ?? 0;
  const cherche = normaliser(recherche.trim());
  const affiches = (articles ?? []).filter(
    (a) => cherche === '' || normaliser(`${texteOuVide(a.designation)} ${texteOuVide(a.code_produit)}`).includes(cherche),
  );

  async function imprimer(d: Dernier) {
    try {
      const base64 = await rapportEnBase64(descriptionEcarts(d.ecarts, d.le, p.structure));
      const r = await enregistrerFichier(nomFichierEcarts(d.le), 'application/pdf', base64, false);
      setMessage(r.message || (r.ok ? `${TITRE_ECARTS} enregistrés.` : "Échec de l'export PDF."));
    } catch (e) {
      setMessage(`Erreur export PDF : ${texteErreur(e)}`);
    }
  }

  async function enregistrer() {
    if (!articles || !apercu || enCours) return;
    if (Object.keys(apercu.erreurs).length > 0) return setMessage("Corrigez les stocks comptés signalés avant d'enregistrer.");
    if (apercu.ecritures.length === 0) return setMessage("Saisissez le stock compté d'au moins un article.");
    const r = inventaire(articles, saisies, chemin.maintenant?.() ?? new Date());
    setEnCours(true);
    try {
      // All counts or none: an article changed meanwhile stops the save. The store's path always offers it.
      if (!chemin.ecrireEnsemble) throw new Error("Écriture groupée indisponible.");
      await chemin.ecrireEnsemble(r.ecritures);
      setSaisies({});
      setMessage(`Inventaire enregistré : ${r.ecarts.length} article(s) compté(s), écart total ${montant(r.ecarts.reduce((s, e) => s + e.valeur, 0))}.`);
      p.onEnregistre();
      await charger();
    } catch (e) {
      setMessage(`Inventaire non enregistré : ${texteErreur(e)}`);
      // Read again (the counts typed stay), so a second try goes over the articles as they now are.
      await charger().catch(() => undefined);
    } finally {
      setEnCours(false);
    }
  }

  return (
    <section className="velmor-inventaire" aria-label="Inventaire">
      <p>Saisissez le stock compté sur l'étagère ; un article laissé vide n'est pas compté.</p>
      <input
        type="search"
        className="velmor-inventaire-recherche"
        aria-label="Rechercher un article"
        placeholder="Rechercher un article"
        value={recherche}
        onChange={(e) => setRecherche(e.target.value)}
      />
      {articles === null ? (
        <p>Chargement des données locales...</p>
      ) : articles.length === 0 ? (
        <p>Aucun article à compter : ajoutez d'abord la carte.</p>
      ) : (
        <table className="velmor-table velmor-inventaire-table">
          <thead>
            <tr>
              <th>Article</th>
              <th className="velmor-al-right">Attendu</th>
              <th className="velmor-al-right">Compté</th>
              <th className="velmor-al-right">Écart</th>
            </tr>
          </thead>
          <tbody>
            {affiches.map((a) => {
              const id = texteOuVide(a.id);
              const saisie = saisies[id] ?? '';
              const erreur = apercu?.erreurs[id];
              const attendu = nombre(a.quantite_stock);
              const ecart = saisie.trim() === '' || erreur ? undefined : Number(saisie) - attendu;
              return (
                <tr key={id}>
                  <td>
                    <strong>{texteOuVide(a.designation)}</strong> <span className="velmor-inventaire-code">{texteOuVide(a.code_produit)}</span>
                  </td>
                  <td className="velmor-al-right">{attendu < 0 ? <span className="velmor-negatif">{attendu}</span> : attendu}</td>
                  <td className="velmor-al-right">
                    <input
                      inputMode="numeric"
                      className="velmor-inventaire-saisie"
                      aria-label={`Stock compté : ${texteOuVide(a.designation)}`}
                      aria-invalid={erreur ? true : undefined}
                      value={saisie}
                      onChange={(e) => setSaisies((s) => ({ ...s, [id]: e.target.value }))}
                    />
                    {erreur && <span className="velmor-inventaire-erreur" role="alert">{erreur}</span>}
                  </td>
                  <td className="velmor-al-right" data-testid={`ecart-${texteOuVide(a.code_produit)}`}>
                    {ecart === undefined ? '' : (
                      <span className={ecart < 0 ? 'velmor-negatif' : undefined}>
                        {ecart > 0 ? `+${ecart}` : ecart} ({montant(ecart * nombre(a.prix_unitaire))})
                      </span>
                    )}
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
      <div className="velmor-cloture">
        <strong data-testid="ecart-total">Écart total : {montant(ecartTotal)}</strong>
        <button type="button" className="velmor-bouton primaire" disabled={enCours || !articles} onClick={() => void enregistrer()}>
          Enregistrer l'inventaire
        </button>
        {dernier && (
          <button type="button" className="velmor-bouton" onClick={() => void imprimer(dernier)}>
            {TITRE_ECARTS} (PDF)
          </button>
        )}
        {message && (
          <p className="velmor-cloture-message" role="status">
            {message}
          </p>
        )}
      </div>
    </section>
  );
}
