// The pending conflict list and what the conflict dialog shows, as pure functions. Package imports
// feed the list today; Wi-Fi write refusals from the sharing server feed the same list.
import { moduleParTable } from '../engine/catalogue';
import { champParCle, type Valeurs } from '../engine/modele';

export type SourceConflit = 'paquet' | 'wifi' | 'formulaire';
export type ChoixConflit = 'local' | 'distant';

export interface Conflit {
  table: string;
  id: string;
  /** The record as stored on this device. */
  local: Valeurs;
  /** The other side's record: from a package, or the principal's current record for Wi-Fi. */
  distant: Valeurs;
  source: SourceConflit;
  /** Where the other version came from (an account, a device) and when the conflict was raised. */
  origine?: string;
  survenu_le?: string;
}

/** Record bookkeeping, never compared field by field. */
export const CHAMPS_TECHNIQUES: readonly string[] = [
  'id',
  'op_uuid',
  'cree_le',
  'modifie_le',
  'version_enregistrement',
  'est_exemple',
  'est_formation',
  'ascendance',
  'arbitrage',
];

// ---- The list. ----

export const ajouterConflits = (liste: readonly Conflit[], nouveaux: readonly Conflit[]): Conflit[] => [...liste, ...nouveaux];

export const retirerPremier = (liste: readonly Conflit[]): Conflit[] => liste.slice(1);

/** The first conflict seen again with a fresher side; the rest of the list is untouched. */
export const remplacerPremier = (liste: readonly Conflit[], conflit: Conflit): Conflit[] =>
  liste.length === 0 ? [] : [conflit, ...liste.slice(1)];

// ---- What the dialog shows. ----

export const titreConflits = (n: number) => `Conflit de synchronisation (${n} restant${n > 1 ? 's' : ''})`;

const BADGES: Record<SourceConflit, string> = {
  wifi: 'Conflit Wi-Fi (HTTP 409)',
  paquet: 'Conflit paquet local (.json)',
  formulaire: 'Fiche modifiée pendant votre saisie',
};

export const badgeSource = (s: SourceConflit) => BADGES[s] ?? BADGES.paquet;

/** "Depuis awa · 13/12/2026 21:40": where the other version came from and when the conflict was raised. */
export function origineConflit(c: Conflit): string {
  const quand = c.survenu_le ? new Date(c.survenu_le) : null;
  const date = quand && !Number.isNaN(quand.getTime()) ? quand.toLocaleString('fr-FR', { dateStyle: 'short', timeStyle: 'short' }) : '';
  return [c.origine ? `Depuis ${c.origine}` : '', date].filter(Boolean).join(' · ');
}

export const versionAffichee = (f: Valeurs) => {
  const v = f.version_enregistrement;
  return v === undefined || v === null ? 1 : v;
};

export function texteValeur(v: unknown): string {
  if (v === undefined || v === null) return '—';
  if (typeof v === 'string') return v;
  if (typeof v === 'number' || typeof v === 'boolean' || typeof v === 'bigint') return String(v);
  return JSON.stringify(v);
}

export interface LigneComparaison {
  cle: string;
  libelle: string;
  local: string;
  distant: string;
  differe: boolean;
}

/** One row per non-bookkeeping field of either side: the local record's order first, then the other's extras. */
export function lignesComparaison(c: Conflit): LigneComparaison[] {
  const module = moduleParTable(c.table);
  const cles = [...new Set([...Object.keys(c.local), ...Object.keys(c.distant)])].filter((k) => !CHAMPS_TECHNIQUES.includes(k));
  return cles.map((cle) => {
    const local = texteValeur(c.local[cle]);
    const distant = texteValeur(c.distant[cle]);
    const libelle = (module && champParCle(module, cle)?.libelle) || cle;
    return { cle, libelle, local, distant, differe: local !== distant };
  });
}

export function nomModule(table: string): string {
  return moduleParTable(table)?.nom ?? table;
}
