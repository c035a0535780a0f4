// The pending conflict list and what the conflict dialog shows, as pure functions. Package imports
// feed the list today; Wi-Fi write refusals from the sharing server feed the same list.
import { moduleParTable } from '../engine/catalogue';
import { nomFicheRegistre } from '../engine/reperes';
import { champParCle, texteValeur as texteChamp, type Valeurs } from '../engine/modele';
import { CHAMPS_TECHNIQUES } from '../replication/contenu';
import { champsDisputes } from '../replication/fusionChamps';

export type SourceConflit = 'paquet' | 'wifi' | 'formulaire';
export type ChoixConflit = 'local' | 'distant';

export interface Conflit {
  table: string;
  id: string;
  /** The record as stored on this device. */
  local: Valeurs;
  /** The other side's record: from a package, or the principal's current record for Wi-Fi. */
  distant: Valeurs;
  /** The version both sides were written over, when known: only fields changed on both sides are asked. */
  base?: Valeurs;
  /** Part of a settlement: fields both sides changed are asked even when they agree. */
  reglement?: boolean;
  source: SourceConflit;
  /** Where the other version came from (an account, a device) and when the conflict was raised. */
  origine?: string;
  survenu_le?: string;
}

// ---- The list. ----

export const ajouterConflits = (liste: readonly Conflit[], nouveaux: readonly Conflit[]): Conflit[] => [...liste, ...nouveaux];

export const retirerPremier = (liste: readonly Conflit[]): Conflit[] => liste.slice(1);

/** The first conflict seen again with a fresher side; the rest of the list is untouched. */
export const remplacerPremier = (liste: readonly Conflit[], conflit: Conflit): Conflit[] =>
  liste.length === 0 ? [] : [conflit, ...liste.slice(1)];

// ---- What the dialog shows. ----

export const titreConflits = (n: number) => `Conflit de synchronisation (${n} restant${n > 1 ? 's' : ''})`;

const BADGES: Record<SourceConflit, string> = {
  wifi: 'Modifiée aussi sur un autre appareil (Wi-Fi)',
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

const heure = (iso: unknown) => {
  const d = typeof iso === 'string' ? new Date(iso) : null;
  return d && !Number.isNaN(d.getTime()) ? d.toLocaleString('fr-FR', { day: '2-digit', month: '2-digit', hour: '2-digit', minute: '2-digit' }) : '';
};

/** The record as people name it: "Addition TAB-…-8183 · Table 3", or its register and reference. */
export const nomFicheConflit = (c: Conflit): string => nomFicheRegistre(c.table, { ...c.distant, ...c.local }, c.id);

/** A side by who and when: "Sur cet appareil · 13/12 21:40", "awa · 13/12 21:42". */
export function libelleCote(c: Conflit, cote: 'local' | 'distant'): string {
  const f = cote === 'local' ? c.local : c.distant;
  const qui =
    cote === 'local'
      ? c.source === 'formulaire'
        ? 'Votre saisie'
        : 'Sur cet appareil'
      : c.origine || (c.source === 'wifi' ? 'Appareil maître' : c.source === 'formulaire' ? 'Enregistrée entre-temps' : 'Autre appareil');
  return [qui, heure(f.modifie_le)].filter(Boolean).join(' · ');
}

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
  // With the version both started from, only the fields changed on both sides are asked about.
  const disputes = champsDisputes(c);
  const cles = [...new Set([...Object.keys(c.local), ...Object.keys(c.distant)])].filter(
    (k) => !CHAMPS_TECHNIQUES.includes(k) && (!disputes || disputes.includes(k)),
  );
  return cles.map((cle) => {
    const champ = module && champParCle(module, cle);
    // A bill's lines read as a receipt does, not as raw data.
    const texte = (v: unknown) => (champ?.type === 'lignes' ? texteChamp(champ, v) : texteValeur(v));
    const local = texte(c.local[cle]);
    const distant = texte(c.distant[cle]);
    const libelle = champ?.libelle || cle;
    return { cle, libelle, local, distant, differe: local !== distant };
  });
}
