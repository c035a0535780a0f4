// The six sharing-server operations, through the host's commands, else answers without a server (a
// preview in a plain browser).
import { hoteCourant } from '../platform/hoteCourant';
import type { CommandeWifi } from '../platform/hoteInterface';
import { objet } from '../json';

/** Wrong or refused invitation codes from one address of the network, as the server counts them. */
export interface TentativeCode {
  adresse: string;
  echecs: number;
  refusees: number;
  derniere_ms: number;
}

export interface EtatWifi {
  actif: boolean;
  ip: string;
  port: number;
  url_base: string;
  sessions: unknown[];
  revision: number;
  /** Empty when the server does not count them. */
  tentatives_code: TentativeCode[];
  /** While on: the port the last start asked for and found taken; it listens on `port` instead. */
  port_occupe?: number;
  /** While off: the port sharing was on when the window last closed without the owner stopping it. */
  port_a_reprendre?: number;
  /** While off: why that sharing could not start again. */
  echec_reprise?: string;
}

export const PORT_WIFI = 47820;

/** Not running, on the port the page always asks for. */
export const ETAT_WIFI_INITIAL: EtatWifi = { actif: false, ip: '127.0.0.1', port: PORT_WIFI, url_base: '', sessions: [], revision: 0, tentatives_code: [] };

export interface SessionWifi {
  token: string;
  identifiant?: string;
  nom_complet?: string;
  role?: string;
  device_label?: string;
  derniere_activite_ms?: number;
}

export interface MutationTiree {
  op_uuid?: string;
  type?: string;
  table?: string;
  record?: Record<string, unknown>;
  id?: string;
  utilisateur?: string;
  /** For a deletion: when the server took it. */
  deleted_at?: string;
  /** For a deletion: the version the device deleted. */
  base_version?: number;
  /** For an upsert: the server's version it replaced, the common ground of a field-by-field merge. */
  base?: Record<string, unknown>;
  /** For a batch ('lot', a settlement): its upserts, stored together or not at all. */
  mutations?: MutationTiree[];
}

export interface ReponseTirage {
  mutations: MutationTiree[];
  /** The server keeps each change until the window confirms it stored it (hosts without this hand each over once). */
  accuse?: boolean;
  comptes_maj: unknown[] | null;
  invitations_maj: unknown[] | null;
  sessions?: SessionWifi[];
  revision?: number;
  tentatives_code?: TentativeCode[];
}

/** Commands answer JSON, as a value or as its text. */
export function lireJson(brut: unknown): unknown {
  if (typeof brut !== 'string') return brut;
  try {
    return JSON.parse(brut);
  } catch {
    return null;
  }
}

const champs = (v: unknown): Record<string, unknown> => objet(v) ?? {};
const nombre = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const numeroPort = (v: unknown): number | undefined => (Number.isInteger(v) && (v as number) > 0 && (v as number) <= 65535 ? (v as number) : undefined);

/** The entries that have an address; undefined when the server sent no list. */
export function lireTentativesCode(v: unknown): TentativeCode[] | undefined {
  if (!Array.isArray(v)) return undefined;
  return v.flatMap((x) => {
    const t = champs(x);
    if (typeof t.adresse !== 'string' || t.adresse === '') return [];
    return [{ adresse: t.adresse, echecs: nombre(t.echecs), refusees: nombre(t.refusees), derniere_ms: nombre(t.derniere_ms) }];
  });
}

export function lireEtatWifi(brut: unknown): EtatWifi {
  const d = champs(lireJson(brut));
  return {
    actif: d.actif === true,
    ip: typeof d.ip === 'string' ? d.ip : ETAT_WIFI_INITIAL.ip,
    port: typeof d.port === 'number' ? d.port : PORT_WIFI,
    url_base: typeof d.url_base === 'string' ? d.url_base : '',
    sessions: Array.isArray(d.sessions) ? d.sessions : [],
    revision: typeof d.revision === 'number' ? d.revision : 0,
    tentatives_code: lireTentativesCode(d.tentatives_code) ?? [],
    port_occupe: numeroPort(d.port_occupe),
    port_a_reprendre: numeroPort(d.port_a_reprendre),
  };
}

/** What the owner must know when sharing had to leave its port: phones knew the old address. */
export function avisPortOccupe(etat: EtatWifi): string | null {
  if (!etat.actif || etat.port_occupe === undefined || etat.port_occupe === etat.port) return null;
  return `Le port ${etat.port_occupe} est occupé : le partage Wi-Fi écoute maintenant sur ${etat.url_base}. Les téléphones doivent rescanner le code QR.`;
}

export function lireTirage(brut: unknown): ReponseTirage {
  const d = champs(lireJson(brut));
  return {
    mutations: Array.isArray(d.mutations) ? (d.mutations as MutationTiree[]) : [],
    accuse: d.accuse === true,
    comptes_maj: Array.isArray(d.comptes_maj) ? d.comptes_maj : null,
    invitations_maj: Array.isArray(d.invitations_maj) ? d.invitations_maj : null,
    sessions: Array.isArray(d.sessions) ? (d.sessions as SessionWifi[]) : undefined,
    revision: typeof d.revision === 'number' ? d.revision : undefined,
    tentatives_code: lireTentativesCode(d.tentatives_code),
  };
}

export function pontWifiPresent(): boolean {
  return hoteCourant().serveurWifi !== null;
}

async function appeler(commande: CommandeWifi, args: Record<string, unknown> = {}): Promise<unknown> {
  const serveur = hoteCourant().serveurWifi;
  return serveur ? lireJson(await serveur(commande, args)) : undefined;
}

export async function demarrerServeur(snapshotJson: string, port = PORT_WIFI): Promise<EtatWifi> {
  if (!pontWifiPresent()) return { ...ETAT_WIFI_INITIAL, url_base: window.location.origin };
  return lireEtatWifi(await appeler('demarrer_serveur_wifi', { port, snapshotJson }));
}

export async function arreterServeur(): Promise<void> {
  if (pontWifiPresent()) await appeler('arreter_serveur_wifi');
}

export async function etatServeur(): Promise<EtatWifi> {
  if (!pontWifiPresent()) return { ...ETAT_WIFI_INITIAL };
  return lireEtatWifi(await appeler('etat_serveur_wifi'));
}

export async function majSnapshot(snapshotJson: string): Promise<{ ok: boolean; revision: number }> {
  if (!pontWifiPresent()) return { ok: false, revision: 0 };
  const d = champs(await appeler('maj_snapshot_wifi', { snapshotJson }));
  return { ok: d.ok !== false, revision: typeof d.revision === 'number' ? d.revision : 0 };
}

/** Sends only what changed; `ok: false` when the host cannot (the whole snapshot goes instead). */
export async function majChangements(changementsJson: string): Promise<{ ok: boolean; revision: number }> {
  if (!pontWifiPresent()) return { ok: false, revision: 0 };
  try {
    const d = champs(await appeler('maj_changements_wifi', { changementsJson }));
    // Only an answer that says so: a host that does not know the command answers nothing useful.
    return { ok: d.ok === true, revision: typeof d.revision === 'number' ? d.revision : 0 };
  } catch {
    return { ok: false, revision: 0 };
  }
}

/** Pulls what the phones sent, confirming the changes already stored here so the server drops them. */
export async function tirerMutations(confirmes: readonly string[] = []): Promise<ReponseTirage> {
  if (!pontWifiPresent()) return { mutations: [], comptes_maj: null, invitations_maj: null, sessions: [], revision: 0 };
  return lireTirage(await appeler('tirer_mutations_wifi', { confirmes }));
}

export async function revoquerSession(token: string): Promise<void> {
  if (pontWifiPresent()) await appeler('revoquer_session_wifi', { token });
}
