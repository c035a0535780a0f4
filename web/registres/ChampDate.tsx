// Date field: masked JJ/MM/AAAA input with a calendar popover and the system date picker.
import { useEffect, useRef, useState } from 'react';
import type { CSSProperties, ChangeEvent, TouchEvent } from 'react';
import { EVENEMENT_RETOUR_CALENDRIER } from '../platform/retour';
import {
  MESSAGE_DATE_OBLIGATOIRE,
  aujourdhui,
  dateAffichage,
  isoVersAffichage,
  joursDansMois,
  masquerDate,
  validerDate,
  validerDateEnCours,
} from '../engine/valeurs';
import './ChampDate.css';

export const MOIS_CALENDRIER = [
  'Janvier', 'Février', 'Mars', 'Avril', 'Mai', 'Juin',
  'Juillet', 'Août', 'Septembre', 'Octobre', 'Novembre', 'Décembre',
] as const;
export const JOURS_CALENDRIER = ['Lu', 'Ma', 'Me', 'Je', 'Ve', 'Sa', 'Di'] as const;
export const ANNEE_MIN_CALENDRIER = 1920;
export const ANNEE_MAX_CALENDRIER = 2050;
const DELAI_DOUBLE_TOUCHE_MS = 320;

const ANNEES = Array.from(
  { length: ANNEE_MAX_CALENDRIER - ANNEE_MIN_CALENDRIER + 1 },
  (_, i) => ANNEE_MIN_CALENDRIER + i,
);

const bornerAnnee = (a: number) =>
  Math.min(ANNEE_MAX_CALENDRIER, Math.max(ANNEE_MIN_CALENDRIER, a));

export interface ChampDateProps {
  identifiant: string;
  libelle: string;
  obligatoire: boolean;
  /** Display date text (JJ/MM/AAAA, possibly incomplete while typing). */
  valeur: string;
  /** Error given by the form; the field's own error takes precedence. */
  erreurExterne?: string;
  /** Layout from the form grid, applied to the field block. */
  className?: string;
  style?: CSSProperties;
  onChange: (texte: string) => void;
}

/** Selects the day, month or year part of the text around the caret. */
function selectionnerSegment(input: HTMLInputElement) {
  const caret = input.selectionStart ?? 0;
  if (caret <= 2) input.setSelectionRange(0, 2);
  else if (caret <= 5) input.setSelectionRange(3, 5);
  else input.setSelectionRange(6, 10);
}

export function ChampDate({
  identifiant,
  libelle,
  obligatoire,
  valeur,
  erreurExterne,
  className,
  style,
  onChange,
}: ChampDateProps) {
  // The own error belongs to the value it was computed for: when the form replaces the value
  // (reset, another record), a stale message must not stay under the new one.
  const [propre, setPropre] = useState<{ pour: string; erreur: string }>({ pour: valeur, erreur: '' });
  const [ouvert, setOuvert] = useState(false);
  const [vue, setVue] = useState({ annee: 2000, mois: 0 });
  const blocRef = useRef<HTMLDivElement>(null);
  const systemeRef = useRef<HTMLInputElement>(null);
  const derniereToucheRef = useRef<number | null>(null);

  const erreurPropre = propre.pour === valeur ? propre.erreur : '';
  const erreur = erreurPropre || erreurExterne || '';
  const idErreur = `${identifiant}-erreur`;

  const ecrire = (texte: string, erreurTexte: string) => {
    setPropre({ pour: texte, erreur: erreurTexte });
    onChange(texte);
  };

  const fermer = () => setOuvert(false);

  useEffect(() => {
    if (!ouvert) return;
    const surTouche = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      // Captured on window so no other Escape handler (dialogs, screens) sees it.
      e.preventDefault();
      e.stopImmediatePropagation();
      setOuvert(false);
    };
    const surPression = (e: MouseEvent) => {
      if (blocRef.current && !blocRef.current.contains(e.target as Node)) setOuvert(false);
    };
    const surRetour = () => setOuvert(false);
    window.addEventListener('keydown', surTouche, true);
    document.addEventListener('mousedown', surPression);
    window.addEventListener(EVENEMENT_RETOUR_CALENDRIER, surRetour);
    return () => {
      window.removeEventListener('keydown', surTouche, true);
      document.removeEventListener('mousedown', surPression);
      window.removeEventListener(EVENEMENT_RETOUR_CALENDRIER, surRetour);
    };
  }, [ouvert]);

  const surSaisie = (e: ChangeEvent<HTMLInputElement>) => {
    const masque = masquerDate(e.target.value);
    const r = validerDateEnCours(masque, obligatoire);
    ecrire(masque, r.valide ? '' : r.erreur);
  };

  const surSortie = () => {
    let message = '';
    if (valeur.trim() === '') {
      message = obligatoire ? MESSAGE_DATE_OBLIGATOIRE : '';
    } else {
      const r = validerDate(valeur);
      message = r.valide ? '' : r.erreur;
    }
    setPropre({ pour: valeur, erreur: message });
  };

  const surFinTouche = (e: TouchEvent<HTMLInputElement>) => {
    const maintenant = Date.now();
    const precedente = derniereToucheRef.current;
    if (precedente !== null && maintenant - precedente < DELAI_DOUBLE_TOUCHE_MS) {
      derniereToucheRef.current = null;
      // Keep the caret the first touch placed instead of letting the second move it.
      e.preventDefault();
      selectionnerSegment(e.currentTarget);
    } else {
      derniereToucheRef.current = maintenant;
    }
  };

  const basculer = () => {
    if (ouvert) {
      fermer();
      return;
    }
    const r = validerDate(valeur);
    const base = new Date();
    let annee = base.getFullYear();
    let mois = base.getMonth();
    if (r.valide) {
      annee = Number(r.iso.slice(0, 4));
      mois = Number(r.iso.slice(5, 7)) - 1;
    }
    // The lists only offer 1920–2050; a valid 1905 date opens on the nearest offered year.
    setVue({ annee: bornerAnnee(annee), mois });
    if (systemeRef.current) systemeRef.current.value = r.valide ? r.iso : '';
    setOuvert(true);
  };

  const choisirJour = (jour: number) => {
    const texte = dateAffichage(jour, vue.mois + 1, vue.annee);
    const r = validerDate(texte);
    ecrire(texte, r.valide ? '' : r.erreur);
    if (systemeRef.current && r.valide) systemeRef.current.value = r.iso;
    fermer();
  };

  const ouvrirSysteme = () => {
    const input = systemeRef.current;
    if (!input) return;
    if (typeof input.showPicker === 'function') {
      try {
        input.showPicker();
        return;
      } catch {
        // Refused (no user activation, unsupported context): fall back to a click.
      }
    }
    input.click();
  };

  const surSysteme = (e: ChangeEvent<HTMLInputElement>) => {
    if (e.target.value === '') return;
    const texte = isoVersAffichage(e.target.value);
    const r = validerDate(texte);
    ecrire(texte, r.valide ? '' : r.erreur);
    fermer();
  };

  const choisi = validerDate(valeur);
  const jourChoisi =
    choisi.valide &&
    Number(choisi.iso.slice(0, 4)) === vue.annee &&
    Number(choisi.iso.slice(5, 7)) === vue.mois + 1
      ? Number(choisi.iso.slice(8, 10))
      : null;
  const decalage = (new Date(vue.annee, vue.mois, 1).getDay() + 6) % 7;
  const nbJours = joursDansMois(vue.annee, vue.mois + 1);

  return (
    <div ref={blocRef} className={['velmor-champ-date', className].filter(Boolean).join(' ')} style={style}>
      <label className="velmor-champ-libelle" htmlFor={identifiant}>
        {libelle}
        {obligatoire ? ' *' : ''}
      </label>
      <div className="velmor-champ-date-ligne">
        <input
          id={identifiant}
          type="text"
          inputMode="numeric"
          maxLength={10}
          placeholder="JJ/MM/AAAA"
          autoComplete="off"
          className="velmor-champ-date-saisie"
          value={valeur}
          aria-invalid={erreur ? true : undefined}
          aria-describedby={erreur ? idErreur : undefined}
          onChange={surSaisie}
          onBlur={surSortie}
          onDoubleClick={(e) => selectionnerSegment(e.currentTarget)}
          onTouchEnd={surFinTouche}
        />
        <button
          type="button"
          className="velmor-champ-date-bouton"
          title="Choisir dans le calendrier (sélection directe année / décennie)"
          aria-label={`Ouvrir le calendrier pour ${libelle}`}
          aria-expanded={ouvert}
          onClick={basculer}
        >
          <svg viewBox="0 0 24 24" width="18" height="18" aria-hidden="true" focusable="false">
            <rect x="3" y="5" width="18" height="16" rx="2" fill="none" stroke="currentColor" strokeWidth="2" />
            <path d="M3 10h18M8 3v4M16 3v4" stroke="currentColor" strokeWidth="2" />
          </svg>
        </button>
        <input
          ref={systemeRef}
          type="date"
          className="velmor-cal-systeme"
          tabIndex={-1}
          aria-hidden="true"
          min={`${ANNEE_MIN_CALENDRIER}-01-01`}
          max={`${ANNEE_MAX_CALENDRIER}-12-31`}
          onChange={surSysteme}
        />
      </div>
      {ouvert && (
        <div className="velmor-cal-popover" role="dialog" aria-label={`Calendrier ${libelle}`}>
          <div className="velmor-cal-tete">
            <button
              type="button"
              title="Reculer de 10 ans"
              onClick={() => setVue((v) => ({ ...v, annee: bornerAnnee(v.annee - 10) }))}
            >
              -10a
            </button>
            <select
              aria-label="Mois"
              value={vue.mois}
              onChange={(e) => setVue((v) => ({ ...v, mois: Number(e.target.value) }))}
            >
              {MOIS_CALENDRIER.map((nom, i) => (
                <option key={nom} value={i}>
                  {nom}
                </option>
              ))}
            </select>
            <select
              aria-label="Année"
              value={vue.annee}
              onChange={(e) => setVue((v) => ({ ...v, annee: Number(e.target.value) }))}
            >
              {ANNEES.map((a) => (
                <option key={a} value={a}>
                  {a}
                </option>
              ))}
            </select>
            <button
              type="button"
              title="Avancer de 10 ans"
              onClick={() => setVue((v) => ({ ...v, annee: bornerAnnee(v.annee + 10) }))}
            >
              +10a
            </button>
          </div>
          <div className="velmor-cal-grille">
            {JOURS_CALENDRIER.map((j) => (
              <span key={j} className="velmor-cal-entete">
                {j}
              </span>
            ))}
            {Array.from({ length: decalage }, (_, i) => (
              <span key={`vide-${i}`} className="velmor-cal-vide" />
            ))}
            {Array.from({ length: nbJours }, (_, i) => i + 1).map((jour) => (
              <button
                key={jour}
                type="button"
                className={jour === jourChoisi ? 'velmor-cal-jour velmor-cal-jour-choisi' : 'velmor-cal-jour'}
                aria-current={jour === jourChoisi ? 'date' : undefined}
                onClick={() => choisirJour(jour)}
              >
                {jour}
              </button>
            ))}
          </div>
          <div className="velmor-cal-pied">
            <button
              type="button"
              onClick={() => {
                ecrire(aujourdhui(), '');
                fermer();
              }}
            >
              Aujourd'hui
            </button>
            <button type="button" title="Sélecteur système" onClick={ouvrirSysteme}>
              Système
            </button>
            <button type="button" onClick={fermer}>
              Fermer
            </button>
          </div>
        </div>
      )}
      {erreur && (
        <div id={idErreur} className="velmor-champ-erreur">
          {erreur}
        </div>
      )}
    </div>
  );
}

export default ChampDate;
