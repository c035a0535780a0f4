// Dates, numbers and amounts as the user sees and types them.

import { texteOuVide } from '../texte';

const deuxChiffres = (n: number) => String(n).padStart(2, '0');

/** JJ/MM/AAAA from a day, a month (1-12) and a year. */
export function dateAffichage(jour: number, mois: number, annee: number): string {
  return `${deuxChiffres(jour)}/${deuxChiffres(mois)}/${annee}`;
}

/** Today's local date as JJ/MM/AAAA. */
export function aujourdhui(): string {
  const d = new Date();
  return dateAffichage(d.getDate(), d.getMonth() + 1, d.getFullYear());
}

// ---------- dates ----------

export type ResultatDate = { valide: true; iso: string } | { valide: false; erreur: string };
/** While typing, an incomplete date is valid without an ISO form. */
export type ResultatDateEnCours = { valide: true; iso?: string } | { valide: false; erreur: string };

export const MESSAGE_FORMAT_DATE = 'Format attendu : JJ/MM/AAAA (ex. 20/11/2026).';
export const MESSAGE_MOIS = 'Le mois doit être compris entre 01 et 12.';
export const MESSAGE_ANNEE = "L'année doit être comprise entre 1900 et 2100.";
export const MESSAGE_JOUR = 'Le jour doit être compris entre 01 et 31.';
export const MESSAGE_DATE_OBLIGATOIRE = 'La date est obligatoire (format JJ/MM/AAAA).';
export const messageDateInexistante = (date: string) =>
  `La date ${date} n'existe pas dans le calendrier.`;

const FORME_AFFICHAGE = /^([0-9]{2})\/([0-9]{2})\/([0-9]{4})$/;
const DEBUT_ISO = /^([0-9]{4})-([0-9]{2})-([0-9]{2})/;

/** Days in a month of the Gregorian calendar (month 1–12). */
export function joursDansMois(annee: number, mois: number): number {
  // Day 0 of the next month is the last day of this one; UTC avoids DST shifts.
  return new Date(Date.UTC(annee, mois, 0)).getUTCDate();
}

export function validerDate(texte: string): ResultatDate {
  const t = texte.trim();
  const m = FORME_AFFICHAGE.exec(t);
  if (!m) return { valide: false, erreur: MESSAGE_FORMAT_DATE };
  const [, jj, mm, aaaa] = m;
  const jour = Number(jj);
  const mois = Number(mm);
  const annee = Number(aaaa);
  if (mois < 1 || mois > 12) return { valide: false, erreur: MESSAGE_MOIS };
  if (annee < 1900 || annee > 2100) return { valide: false, erreur: MESSAGE_ANNEE };
  if (jour < 1 || jour > joursDansMois(annee, mois)) {
    return { valide: false, erreur: messageDateInexistante(t) };
  }
  return { valide: true, iso: `${aaaa}-${mm}-${jj}` };
}

export function validerDateEnCours(texte: string, obligatoire: boolean): ResultatDateEnCours {
  const t = texte.trim();
  if (t === '') {
    return obligatoire ? { valide: false, erreur: MESSAGE_DATE_OBLIGATOIRE } : { valide: true };
  }
  const chiffres = t.replace(/[^0-9]/g, '');
  if (chiffres.length >= 2) {
    const jour = Number(chiffres.slice(0, 2));
    if (jour < 1 || jour > 31) return { valide: false, erreur: MESSAGE_JOUR };
  }
  if (chiffres.length >= 4) {
    const mois = Number(chiffres.slice(2, 4));
    if (mois < 1 || mois > 12) return { valide: false, erreur: MESSAGE_MOIS };
  }
  return t.length === 10 ? validerDate(t) : { valide: true };
}

/** JJ/MM/AAAA from a text beginning with an ISO date (a time may follow); other text unchanged. */
export function isoVersAffichage(texte: string): string {
  const m = DEBUT_ISO.exec(texte.trim());
  return m ? `${m[3]}/${m[2]}/${m[1]}` : texte;
}

/** Typing mask: ISO pasted text becomes a display date, otherwise digits only with "/" inserted. */
export function masquerDate(brut: string): string {
  const t = brut.trim();
  if (DEBUT_ISO.test(t)) return isoVersAffichage(t);
  const c = t.replace(/[^0-9]/g, '').slice(0, 8);
  if (c.length <= 2) return c;
  if (c.length <= 4) return `${c.slice(0, 2)}/${c.slice(2)}`;
  return `${c.slice(0, 2)}/${c.slice(2, 4)}/${c.slice(4)}`;
}

// ---------- numbers and amounts ----------

export const ESPACE_INSECABLE = '\u00A0';
export const ESPACE_FINE_INSECABLE = '\u202F';

// \s covers U+00A0 and U+202F as well as ordinary white space.
const ESPACES = /\s/g;

/** Digits of a whole non-negative number grouped by three from the right. */
function grouper(entier: number, separateur: string): string {
  // BigInt keeps every digit of very large values, where String() would switch to exponent form.
  const chiffres = Number.isSafeInteger(entier) ? String(entier) : BigInt(entier).toString();
  return chiffres.replace(/\B(?=(\d{3})+(?!\d))/g, separateur);
}

/** Beyond this, doubles stop counting FCFA exactly and no card can show the figure. */
export const PLAFOND_NOMBRE = 999_999_999_999;
const PLAFOND_TEXTE = grouper(PLAFOND_NOMBRE, ESPACE_INSECABLE);

/**
 * What a numeric input stores after a keystroke: a whole number within bounds, '' when nothing
 * readable remains, or else the typed text itself, so that "-5" or "12,5" stays visible and the
 * field's check names the fault instead of a silent 5 or 125.
 */
export function lireNombreSaisi(texte: string): number | string {
  const t = String(texte).replace(ESPACES, '').replace(/[^0-9.,-]/g, '');
  if (t === '') return '';
  if (/^[0-9]+$/.test(t) && Number(t) <= PLAFOND_NOMBRE) return Number(t);
  return t;
}

/**
 * The message for a value of a whole-number field (quantity or amount), or null when it can be
 * stored: typed text, CSV cells and stored values all pass here.
 */
export function verifierNombre(libelle: string, type: string, valeur: unknown): string | null {
  if (valeur === '' || valeur === null || valeur === undefined) return null;
  const negatif = `Le champ « ${libelle} » ne peut pas être négatif.`;
  const decimales =
    type === 'montant'
      ? `Le champ « ${libelle} » attend un nombre entier : les montants en FCFA n'ont pas de décimales.`
      : `Le champ « ${libelle} » attend un nombre entier.`;
  let n: number;
  if (typeof valeur === 'number') {
    n = valeur;
    if (!Number.isFinite(n)) return `Le champ « ${libelle} » attend un nombre.`;
    if (n < 0) return negatif;
    if (!Number.isInteger(n)) return decimales;
  } else {
    const t = String(valeur).replace(ESPACES, '');
    if (t.startsWith('-')) return negatif;
    if (/^[0-9]*[.,][0-9]*$/.test(t) && /[0-9]/.test(t)) return decimales;
    if (!/^[0-9]+$/.test(t)) return `Le champ « ${libelle} » attend un nombre.`;
    n = Number(t);
  }
  if (n > PLAFOND_NOMBRE) return `Le champ « ${libelle} » ne peut pas dépasser ${PLAFOND_TEXTE}.`;
  return null;
}

/**
 * What a numeric input shows: raw text while focused, grouped whole digits (U+202F) otherwise.
 * A value that is not a whole number within bounds is shown as typed, beside its message.
 * The field type is part of the signature for callers; every numeric type displays alike.
 */
export function afficherNombreSaisi(valeur: unknown, _type: string, focus: boolean): string {
  const brut = texteOuVide(valeur);
  // A blank text would read as Number('') = 0; it is an empty value.
  if (brut.trim() === '') return '';
  if (focus) return brut;
  const n = typeof valeur === 'number' ? valeur : Number(brut.replace(ESPACES, ''));
  if (!Number.isInteger(n) || Math.abs(n) > PLAFOND_NOMBRE) return brut;
  return (n < 0 ? '-' : '') + grouper(Math.abs(n), ESPACE_FINE_INSECABLE);
}

/** A value read as a number: empty, missing or non-numeric counts as 0. */
export function nombre(valeur: unknown): number {
  if (typeof valeur === 'number') return Number.isFinite(valeur) ? valeur : 0;
  if (typeof valeur === 'string' && valeur.trim() !== '') {
    const n = Number(valeur);
    return Number.isFinite(n) ? n : 0;
  }
  return 0;
}

/** Amount text: rounded half up, U+00A0 between groups, a space, then the currency label. */
export function formaterMontant(valeur: unknown, devise?: string): string {
  const libelle = devise?.trim() || 'FCFA';
  return `${grouperNombre(valeur)} ${libelle}`;
}

/** A number rounded half up with U+00A0 between groups, without currency ("1 000"). */
export function grouperNombre(valeur: unknown): string {
  // Math.round sends halves towards +∞ (2.5 → 3, −2.5 → −2), as amounts require.
  const n = Math.round(nombre(valeur));
  return `${n < 0 ? '-' : ''}${grouper(Math.abs(n), ESPACE_INSECABLE)}`;
}

/** A phone number as people write it: digits, spaces and + ( ) - . only, with 4 digits at least. */
export function erreurTelephone(libelle: string, valeur: unknown): string | undefined {
  const t = texteOuVide(valeur).trim();
  if (/^[0-9+().\s-]+$/.test(t) && (t.match(/[0-9]/g)?.length ?? 0) >= 4) return undefined;
  return `« ${libelle} » : seuls les chiffres, les espaces et + ( ) - . sont acceptés (ex. +242 06 612 34 57).`;
}
