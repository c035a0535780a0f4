// Field controls and the row grid shared by the record form and the quick-create dialog.
import { useRef, useState, type CSSProperties, type ReactNode } from 'react';
import { texteOuVide } from '../texte';
import type { DefinitionChamp } from '../engine/modele';
import { ChampDate } from './ChampDate';
import {
  aideChamp,
  infobulleChamp,
  libellePresentation,
  lignesLarges,
  lignesTelephone,
  optionsSelection,
  placeholderChamp,
  texteApresCollage,
  typeSaisie,
} from '../engine/formulaire';
import { afficherNombreSaisi, formaterMontant, lireNombreSaisi, verifierNombre } from '../engine/valeurs';

export type Disposition = 'large' | 'moyen' | 'telephone';

/** Wide rows from 768 px, one field per row from 640 px, phone pairs below. */
export function dispositionPour(largeur: number): Disposition {
  return largeur >= 768 ? 'large' : largeur >= 640 ? 'moyen' : 'telephone';
}

export function GrilleChamps({
  champs,
  disposition,
  devise,
  rendre,
}: {
  champs: readonly DefinitionChamp[];
  disposition: Disposition;
  devise: string;
  rendre: (c: DefinitionChamp, style: CSSProperties, compact: boolean) => ReactNode;
}) {
  const parCle = new Map(champs.map((c) => [c.cle, c]));
  if (disposition === 'large') {
    return (
      <div className="velmor-grille">
        {lignesLarges(champs).map((ligne) => (
          <div className="velmor-ligne" key={ligne[0].cle}>
            {ligne.map((k) => rendre(parCle.get(k.cle)!, { width: `${k.pourcent}%` }, k.compact))}
          </div>
        ))}
      </div>
    );
  }
  const lignes = disposition === 'telephone' ? lignesTelephone(champs, devise) : champs.map((c) => [c.cle]);
  return (
    <div className="velmor-grille">
      {lignes.map((ligne) => (
        <div className="velmor-ligne" key={ligne[0]}>
          {ligne.map((cle) => rendre(parCle.get(cle)!, { width: ligne.length === 2 ? '50%' : '100%' }, false))}
        </div>
      ))}
    </div>
  );
}

interface ChampSaisieProps {
  champ: DefinitionChamp;
  identifiant: string;
  valeur: unknown;
  erreur?: string;
  devise: string;
  style: CSSProperties;
  compact: boolean;
  onChange: (valeur: unknown) => void;
  /** Form mode: presentation labels, hints and the empty first option; the quick-create dialog has none. */
  complet: boolean;
  suggestions?: readonly string[];
  creationRapide?: { titre: string; onClick: () => void };
  /** Shown, not typed: a figure derived from other records. */
  lectureSeule?: boolean;
}


/**
 * A whole-number input: raw digits while focused, grouped otherwise. The raw digits are written
 * in the focus handler itself, before anything (Tab, a click, a script) selects the text, and a
 * select-all made by Tab is carried over; React's own redraw then finds nothing to change. A paste
 * replaces the selection, or the whole value while nothing was typed since the focus.
 */
export function ChampNombre(p: {
  commun: { id: string; 'aria-invalid'?: true; 'aria-describedby'?: string; 'aria-label'?: string };
  type: string;
  placeholder: string;
  valeur: unknown;
  onChange: (texte: string) => void;
}) {
  const [focus, setFocus] = useState(false);
  const rienTape = useRef(false);
  return (
    <input
      {...p.commun}
      type="text"
      inputMode="numeric"
      autoComplete="off"
      placeholder={p.placeholder}
      value={afficherNombreSaisi(p.valeur, p.type, focus)}
      onFocus={(e) => {
        const el = e.currentTarget;
        const brut = afficherNombreSaisi(p.valeur, p.type, true);
        if (el.value !== brut) {
          const tout = el.value !== '' && el.selectionStart === 0 && el.selectionEnd === el.value.length;
          el.value = brut;
          if (tout) el.select();
        }
        rienTape.current = true;
        setFocus(true);
      }}
      onBlur={() => setFocus(false)}
      onPaste={(e) => {
        const el = e.currentTarget;
        const fin = el.value.length;
        e.preventDefault();
        const texte = texteApresCollage(el.value, el.selectionStart ?? fin, el.selectionEnd ?? fin, e.clipboardData.getData('text'), rienTape.current);
        rienTape.current = false;
        p.onChange(texte);
      }}
      onChange={(e) => {
        rienTape.current = false;
        p.onChange(e.target.value);
      }}
    />
  );
}

export function ChampSaisie(p: ChampSaisieProps) {
  const { champ: c, identifiant: id } = p;
  const classe = `velmor-champ${p.compact ? ' velmor-champ-compact' : ''}`;

  if (c.type === 'date') {
    return (
      <ChampDate
        key={c.cle}
        identifiant={id}
        libelle={c.libelle}
        obligatoire={c.obligatoire}
        valeur={texteOuVide(p.valeur)}
        erreurExterne={p.erreur}
        className={classe}
        style={p.style}
        onChange={(t) => p.onChange(t)}
      />
    );
  }

  const libelle = (p.complet ? libellePresentation(c, p.devise) : c.libelle) + (c.obligatoire ? ' *' : '');
  // Numbers are checked as they are typed, so a refused "-5" or "12,5" says why at once.
  const erreur = p.erreur || ((c.type === 'entier' || c.type === 'montant') && verifierNombre(c.libelle, c.type, p.valeur)) || undefined;
  const idAide = `${id}-aide`;
  const idErreur = `${id}-erreur`;
  const decrit = [p.complet ? idAide : '', erreur ? idErreur : ''].filter(Boolean).join(' ') || undefined;
  const commun = {
    id,
    'aria-invalid': erreur ? true : undefined,
    'aria-describedby': decrit,
  } as const;

  let controle: ReactNode;
  if (c.type === 'select' || c.type === 'statut') {
    const valeur = texteOuVide(p.valeur);
    controle = (
      <select {...commun} value={valeur} onChange={(e) => p.onChange(e.target.value)}>
        {p.complet && <option value="">Sélectionner...</option>}
        {optionsSelection(c.options ?? [], valeur).map((o) => (
          <option key={o} value={o}>
            {o}
          </option>
        ))}
      </select>
    );
  } else if (c.type === 'textarea') {
    controle = (
      <textarea {...commun} rows={3} placeholder={placeholderChamp(c)} value={texteOuVide(p.valeur)} onChange={(e) => p.onChange(e.target.value)} />
    );
  } else if (c.type === 'calcule' || p.lectureSeule) {
    const v = p.valeur;
    controle = <input {...commun} readOnly tabIndex={-1} value={typeof v === 'number' ? formaterMontant(v, p.devise) : texteOuVide(v)} />;
  } else if (c.type === 'entier' || c.type === 'montant') {
    controle = (
      <ChampNombre
        commun={commun}
        type={c.type}
        placeholder={placeholderChamp(c)}
        valeur={p.valeur}
        onChange={(v) => p.onChange(lireNombreSaisi(v))}
      />
    );
  } else {
    const { type, inputMode } = typeSaisie(c);
    const liste = c.type === 'reference' && p.suggestions ? `${id}-suggestions` : undefined;
    controle = (
      <div className="velmor-saisie-reference">
        <input
          {...commun}
          type={type}
          inputMode={inputMode}
          list={liste}
          autoComplete="off"
          placeholder={placeholderChamp(c)}
          value={texteOuVide(p.valeur)}
          onChange={(e) => p.onChange(e.target.value)}
        />
        {liste && (
          <datalist id={liste}>
            {p.suggestions!.map((s, i) => (
              <option key={`${s}-${i}`} value={s} />
            ))}
          </datalist>
        )}
        {p.creationRapide && (
          <button
            type="button"
            className="velmor-bouton carre"
            title={p.creationRapide.titre}
            aria-label={p.creationRapide.titre}
            onClick={p.creationRapide.onClick}
          >
            +
          </button>
        )}
      </div>
    );
  }

  return (
    <div className={classe} style={p.style}>
      <div className="velmor-champ-tete">
        <label htmlFor={id}>{libelle}</label>
        {p.complet && (
          <span className="velmor-aide-marque" title={infobulleChamp(c)} aria-hidden="true">
            ?
          </span>
        )}
      </div>
      {controle}
      {p.complet && (
        <div className="velmor-aide" id={idAide}>
          {aideChamp(c)}
        </div>
      )}
      {erreur && (
        <div className="velmor-erreur-champ" id={idErreur}>
          {erreur}
        </div>
      )}
    </div>
  );
}
