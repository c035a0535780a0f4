// The form view: one block per field, laid out by the row grid. On a phone, a register that names
// its essential fields asks them first and folds the rest under "Plus de détails".
import { useEffect, useId, useMemo, useState, type CSSProperties } from 'react';
import { champLignes, type DefinitionChamp, type DefinitionModule, type Valeurs } from '../engine/modele';
import { lireLignes, totalLignes } from '../engine/lignes';
import { formaterMontant, nombre } from '../engine/valeurs';
import { PriseCommande } from './PriseCommande';
import { ChampSaisie, GrilleChamps, type Disposition } from './ChampsFormulaire';
import type { QuestionSaisie } from './controles';
import { referenceAffichage } from '../engine/catalogue';
import { estDerive, estReleve } from '../engine/derives';
import { moduleReference } from '../engine/formulaire';
import { partagerSaisieRapide } from '../engine/saisieRapide';

export interface FormulaireFicheProps {
  module: DefinitionModule;
  valeurs: Valeurs;
  erreurs: Readonly<Record<string, string>>;
  /** Said above a new form restored from a draft ("Brouillon repris du …"). */
  repris?: string;
  /** Said before the save (a tab already past its ceiling); never blocks it. */
  avertissement?: string;
  edition: boolean;
  formation: boolean;
  devise: string;
  disposition: Disposition;
  /** The signed-in person's name: a field it fills needs no asking first. */
  auteur?: string;
  peutEcrire: boolean;
  /** A save is running: the submit button waits, so one click saves once. */
  enregistrementEnCours?: boolean;
  fichesReferencees: Readonly<Record<string, readonly Valeurs[]>>;
  onChange: (cle: string, valeur: unknown) => void;
  onEnregistrer: () => void;
  onAnnuler: () => void;
  onEntrainer: () => void;
  onCreationRapide: (cle: string) => void;
  /** Notes the register's checks give on the values typed. */
  notes?: readonly string[];
  /** A question the register's checks ask on the values typed; answering changes them. */
  question?: QuestionSaisie;
  onReponse?: (valeurs: Valeurs) => void;
  /** The register's own records: an order panel puts the articles they sold last first. */
  fiches?: readonly Valeurs[];
  /** Whether this role may change a line's unit price. */
  peutModifierPrix?: boolean;
  /** Saves, then takes money on the record; absent when this record or path offers no payment. */
  onEncaisser?: () => void;
}

export function FormulaireFiche(p: FormulaireFicheProps) {
  const { module } = p;
  const rapide = useMemo(
    () => (p.disposition === 'telephone' ? partagerSaisieRapide(module, p.auteur) : null),
    [module, p.disposition, p.auteur],
  );
  const [details, setDetails] = useState(false);
  const idDetails = useId();
  // A register with lines opens on its order panel; the fields the lines fill leave the grid while
  // there are lines, and the fields that tell records apart (the table) sit above the menu.
  const champCommande = champLignes(module);
  const lignes = champCommande ? lireLignes(p.valeurs[champCommande.cle]) : [];
  const [depuis] = useState(() => (p.edition ? lignes.length : 0));
  const enTete = champCommande ? module.champs.filter((c) => module.reperes?.titre.includes(c.cle)) : [];
  const caches = new Set([
    ...enTete.map((c) => c.cle),
    ...(champCommande?.lignes && lignes.length > 0 ? [champCommande.lignes.article, champCommande.lignes.quantite, champCommande.lignes.prix] : []),
  ]);
  // Without lines, the bill's total is its principal article's, as it always was.
  const principal = champCommande?.lignes;
  const totalCommande =
    lignes.length > 0 || !principal ? totalLignes(lignes) : Math.max(0, nombre(p.valeurs[principal.quantite]) * nombre(p.valeurs[principal.prix]));
  const visibles = (champs: readonly DefinitionChamp[]) => champs.filter((c) => !caches.has(c.cle));
  // A folded field that refuses the save opens the fold, so its message is seen.
  const erreurRepliee = !!rapide?.details.some((c) => p.erreurs[c.cle]);
  useEffect(() => {
    if (erreurRepliee) setDetails(true);
  }, [erreurRepliee]);

  const rendre = (c: DefinitionChamp, style: CSSProperties, compact: boolean) => {
    const cible = c.type === 'reference' ? moduleReference(c) : undefined;
    return (
      <ChampSaisie
        key={c.cle}
        champ={c}
        identifiant={`champ-${module.id}-${c.cle}`}
        valeur={p.valeurs[c.cle]}
        erreur={p.erreurs[c.cle]}
        devise={p.devise}
        style={style}
        compact={compact}
        complet
        onChange={(v) => p.onChange(c.cle, v)}
        lectureSeule={p.edition && estDerive(module, c.cle) && !estReleve(module, c.cle)}
        suggestions={
          c.type === 'reference' ? (p.fichesReferencees[c.reference ?? ''] ?? []).map(referenceAffichage) : undefined
        }
        creationRapide={
          cible && p.peutEcrire
            ? { titre: `Créer rapidement : ${cible.objetCentral}`, onClick: () => p.onCreationRapide(c.cle) }
            : undefined
        }
      />
    );
  };

  return (
    <form
      className={`velmor-formulaire${rapide ? ' velmor-formulaire-rapide' : ''}`}
      noValidate
      onSubmit={(e) => {
        e.preventDefault();
        p.onEnregistrer();
      }}
    >
      <div className="velmor-formulaire-tete">
        <h2>{`${p.edition ? 'Modifier' : 'Enregistrer'} — ${module.objetCentral}`}</h2>
        {!p.edition && !p.formation && (
          <button type="button" className="velmor-bouton" onClick={p.onEntrainer}>
            S'entraîner sur ce formulaire
          </button>
        )}
      </div>
      {p.repris && (
        <p className="velmor-brouillon-repris" role="status">
          {p.repris}
        </p>
      )}
      {champCommande && (
        <>
          <GrilleChamps champs={enTete} disposition={p.disposition} devise={p.devise} rendre={rendre} />
          <PriseCommande
            module={module}
            champ={champCommande}
            valeurs={p.valeurs}
            depuis={depuis}
            articles={p.fichesReferencees[champCommande.reference ?? ''] ?? []}
            ventes={p.fiches ?? []}
            devise={p.devise}
            peutModifierPrix={!!p.peutModifierPrix}
            erreur={p.erreurs[champCommande.cle]}
            onChange={(l) => p.onChange(champCommande.cle, l)}
          />
        </>
      )}
      <GrilleChamps champs={visibles(rapide ? rapide.essentiels : module.champs)} disposition={p.disposition} devise={p.devise} rendre={rendre} />
      {rapide && rapide.details.length > 0 && (
        <>
          <button
            type="button"
            className="velmor-bouton velmor-plus-details"
            aria-expanded={details}
            aria-controls={idDetails}
            onClick={() => setDetails(!details)}
          >
            Plus de détails
            <span aria-hidden="true">{details ? '▴' : '▾'}</span>
          </button>
          <div id={idDetails} hidden={!details}>
            {details && <GrilleChamps champs={visibles(rapide.details)} disposition={p.disposition} devise={p.devise} rendre={rendre} />}
          </div>
        </>
      )}
      {(p.notes?.length || p.question) && (
        <div className="velmor-formulaire-notes">
          {p.notes?.map((n) => (
            <p key={n} role="status">
              {n}
            </p>
          ))}
          {p.question && (
            <label className="velmor-champ">
              <span>{p.question.libelle}</span>
              <select value="" onChange={(e) => e.target.value && p.onReponse?.(p.question!.reponse(e.target.value))}>
                <option value="">Choisir le mode…</option>
                {p.question.options.map((o) => (
                  <option key={o} value={o}>
                    {o}
                  </option>
                ))}
              </select>
            </label>
          )}
        </div>
      )}
      {p.avertissement && (
        <p className="velmor-avertissement-saisie" role="status">
          {p.avertissement}
        </p>
      )}
      <div className={`velmor-formulaire-actions${champCommande ? ' velmor-commande-barre' : ''}`}>
        {champCommande && (
          <strong className="velmor-commande-total" aria-live="polite">{`Total : ${formaterMontant(totalCommande, p.devise)}`}</strong>
        )}
        <button type="button" className="velmor-bouton" onClick={p.onAnnuler}>
          Annuler
        </button>
        {p.onEncaisser && (
          <button type="button" className="velmor-bouton" disabled={p.enregistrementEnCours} onClick={p.onEncaisser}>
            Encaisser
          </button>
        )}
        <button type="submit" className="velmor-bouton primaire" disabled={p.enregistrementEnCours}>
          {lignes.length > 0 ? 'Envoyer' : p.edition ? 'Mettre à jour' : 'Enregistrer'}
        </button>
      </div>
    </form>
  );
}
