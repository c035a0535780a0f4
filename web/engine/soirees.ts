// Which evening a moment or a record belongs to. A bar's evening runs past midnight: everything up
// to the "Fin de soirée" hour still belongs to the evening that started the day before.
import type { DefinitionModule, Valeurs } from './modele';
import { dateAffichage } from './valeurs';
import { texteOuVide } from '../texte';

export const FIN_SOIREE_DEFAUT = '06:00';
/** Member of the organisation profile holding the cut-off, so every device of the team shares it. */
export const CLE_FIN_SOIREE = 'finSoiree';

/** "HH:MM" of a stored cut-off; anything unreadable gives the default. */
export function finSoiree(valeur: unknown): string {
  const m = /^(\d{1,2}):(\d{2})$/.exec(texteOuVide(valeur).trim());
  if (!m || Number(m[1]) > 23 || Number(m[2]) > 59) return FIN_SOIREE_DEFAUT;
  return `${m[1].padStart(2, '0')}:${m[2]}`;
}

/** The cut-off in minutes after midnight. */
export function minutesFinSoiree(valeur: unknown): number {
  const [h, m] = finSoiree(valeur).split(':').map(Number);
  return h * 60 + m;
}

/** The cut-off of the organisation profile, in minutes. */
export const coupureDe = (structure: Readonly<Record<string, unknown>>) => minutesFinSoiree(structure[CLE_FIN_SOIREE]);

const affichage = (d: Date) => dateAffichage(d.getDate(), d.getMonth() + 1, d.getFullYear());

/** The evening (JJ/MM/AAAA, local time) running at `instant`: before the cut-off, the day before's. */
export function soireeDuMoment(instant: Date, coupure: number): string {
  const minutes = instant.getHours() * 60 + instant.getMinutes();
  const jour = new Date(instant.getFullYear(), instant.getMonth(), instant.getDate() - (minutes < coupure ? 1 : 0));
  return affichage(jour);
}

/** Local start of an evening (its day at the cut-off); invalid days give an invalid date. */
export function debutSoiree(jour: string, coupure: number): Date {
  const m = /^(\d{2})\/(\d{2})\/(\d{4})$/.exec(jour);
  if (!m) return new Date(NaN);
  return new Date(Number(m[3]), Number(m[2]) - 1, Number(m[1]), Math.floor(coupure / 60), coupure % 60);
}

/** The evening `decalage` evenings away from `jour` (calendar days, whatever the clock change). */
export function soireeDecalee(jour: string, decalage: number): string {
  const d = debutSoiree(jour, 0);
  return affichage(new Date(d.getFullYear(), d.getMonth(), d.getDate() + decalage));
}

/** The register's date field: the first field of type `date`. */
export function champDate(module: DefinitionModule): string | undefined {
  return module.champs.find((c) => c.type === 'date')?.cle;
}

/**
 * The evening a record belongs to. The form fills the date field with the calendar day when it
 * opens, so a date equal to the calendar day of the creation instant, or to the evening running
 * then, was left as filled: the evening comes from the creation instant and the cut-off. Any
 * other date was changed by hand and is the evening itself. A record without a readable creation
 * instant keeps its date.
 */
export function soireeDeFiche(module: DefinitionModule, fiche: Valeurs, coupure: number): string {
  return soireeDeDate(fiche, champDate(module), coupure);
}

/** The evening a date field of a record names, read as the record's own date is (see above). */
export function soireeDeDate(fiche: Valeurs, cle: string | undefined, coupure: number): string {
  const date = cle ? texteOuVide(fiche[cle]).trim() : '';
  const cree = new Date(texteOuVide(fiche.cree_le));
  if (Number.isNaN(cree.getTime())) return date;
  const soiree = soireeDuMoment(cree, coupure);
  if (date === '' || date === soiree || date === affichage(cree)) return soiree;
  return date;
}

/**
 * A record's date as lists and documents print it: for a register whose date names an evening, the
 * evening too when it is not the day written (a bill made after midnight); the date alone otherwise.
 */
export function dateAvecSoiree(module: DefinitionModule, fiche: Valeurs, coupure: number): string {
  const cle = champDate(module);
  const date = cle ? texteOuVide(fiche[cle]).trim() : '';
  if (!module.dateDeSoiree) return date;
  const soiree = soireeDeFiche(module, fiche, coupure);
  return soiree !== '' && soiree !== date ? `${date} (soirée du ${soiree})` : date;
}
