// A phone's calls to the sharing server that served its page. `fetch` is injected so the rules on
// answers (revoked session, conflict, network failure) are tested without a server.
import { calculerEmpreinte, estPinValide, genererSelHex } from '../access/comptes';
import type { Valeurs } from '../engine/modele';
import { corpsMutation, type OperationFile } from './fileHorsLigne';
import { objet } from '../json';
import { ecrireJeton, oublierJeton, type RepereCopie, type StockagesEquipe } from './stockageEquipe';

export type Fetch = (adresse: string, init?: RequestInit) => Promise<Response>;

/** A server answer as read; the members depend on the endpoint. */
export type ReponseApi = Record<string, unknown> & { ok?: unknown; erreur?: unknown };

export interface ResultatSnapshot {
  ok: boolean;
  erreur?: string;
  revoque?: boolean;
  /** The principal did not answer (made by the client). */
  horsLigne?: boolean;
  revision?: unknown;
  structure?: unknown;
  compte?: unknown;
  tables?: unknown;
  /** False when the answer holds only what changed since the revision asked (`fiches`, `supprimees`). */
  complet?: unknown;
  epoque?: unknown;
}

/** A 403 whose answer names no reason. */
export const MESSAGE_REFUS_ROLE = 'Action refusée pour votre rôle.';

export interface ResultatEnvoi {
  ok: boolean;
  erreur?: string;
  revoque?: boolean;
  /** Refused for this account's role (403): kept on the phone with its reason. */
  refuse?: boolean;
  conflit?: boolean;
  horsLigne?: boolean;
  /** The principal could not keep it now (its disk refused): it stays queued and goes again. */
  reessayer?: boolean;
  current?: Valeurs;
  /** The table of `current`, for a batch. */
  table?: string;
  record?: Valeurs;
  /** A batch's records as stored. */
  records?: Valeurs[];
  revision?: unknown;
  idempotent?: boolean;
}

export interface ParametresConnexion {
  identifiant: string;
  sel: string;
  pin: string;
  /** Empty when the account has no password. */
  motDePasse: string;
  codeInvite: string;
  /** First access only: the new credentials; empty otherwise. */
  nouveauPin: string;
  nouveauMotDePasse: string;
  etiquette: string;
}

/** The body of `/api/wifi/login`. */
export interface CorpsConnexion {
  identifiant: string;
  pin_hash_hex: string;
  mot_de_passe_hash_hex: string;
  code_invite: string;
  nouveau_sel_hex: string;
  nouveau_pin_hash_hex: string;
  nouveau_mdp_hash_hex: string;
  device_label: string;
}

export interface InfoServeur {
  /** The answer's status was 2xx. */
  succes: boolean;
  statut: number;
  json: boolean;
  corps: Record<string, unknown> | null;
}

export const MESSAGE_RESEAU_SNAPSHOT = 'Réseau Wi-Fi temporairement inaccessible.';
export const MESSAGE_HORS_LIGNE_ENVOI = 'Hors ligne : opération mise en attente de synchronisation.';

/** The device label sent at join and sign-in, from the user-agent text. */
export function etiquetteAppareil(agent: string): string {
  const a = agent.toLowerCase();
  if (a.includes('android')) return 'Téléphone / Tablette Android';
  if (a.includes('iphone') || a.includes('ipad') || a.includes('ios')) return 'iPhone / iPad';
  if (a.includes('windows')) return 'Ordinateur Windows';
  if (a.includes('mac')) return 'Ordinateur Mac';
  return 'Navigateur collaborateur';
}

const texte = (v: unknown): string | undefined => (typeof v === 'string' && v ? v : undefined);

async function corpsJson(r: Response): Promise<ReponseApi> {
  const corps = objet(await r.json());
  if (!corps) throw new Error('Réponse illisible.');
  return corps;
}

const porteur = (jeton: string): Record<string, string> => ({ Authorization: 'Bearer ' + jeton });

const envoiJson = (corps: unknown, enTetes: Record<string, string> = {}): RequestInit => ({
  method: 'POST',
  headers: { Accept: 'application/json', 'Content-Type': 'application/json', ...enTetes },
  body: JSON.stringify(corps),
  cache: 'no-store',
});

/**
 * The public endpoint; null when the request failed. With a token, the poll also keeps that session
 * alive and answers 401 once it has ended.
 */
export async function lireInfoServeur(appeler: Fetch, jeton = ''): Promise<InfoServeur | null> {
  try {
    const enTetes = { Accept: 'application/json', ...(jeton ? porteur(jeton) : {}) };
    const r = await appeler('/api/wifi/info', { headers: enTetes, cache: 'no-store' });
    const json = (r.headers.get('content-type') ?? '').includes('application/json');
    const corps = json ? objet(await r.json()) : null;
    return { succes: r.ok, statut: r.status, json, corps };
  } catch {
    return null;
  }
}

export function creerApiEquipe(o: { fetch: Fetch; stockages: StockagesEquipe }) {
  const appeler = o.fetch;

  /** Answer's JSON; a failed request or an unreadable answer throws (the join page has its texts). */
  async function jsonDe(adresse: string, init: RequestInit): Promise<ReponseApi> {
    return corpsJson(await appeler(adresse, init));
  }

  function rejoindreParCode(code: string, etiquette: string): Promise<ReponseApi> {
    return jsonDe('/api/wifi/rejoindre', envoiJson({ code: code.trim(), device_label: etiquette }));
  }

  function demanderSel(identifiant: string): Promise<ReponseApi> {
    const id = encodeURIComponent(identifiant.trim().toLowerCase());
    return jsonDe('/api/wifi/salt?identifiant=' + id, { headers: { Accept: 'application/json' }, cache: 'no-store' });
  }

  /** The sign-in request as sent: the typed credentials only leave the phone as these digests. */
  async function preparerConnexion(p: ParametresConnexion): Promise<CorpsConnexion> {
    const premierAcces = estPinValide(p.nouveauPin);
    const nouveauSel = premierAcces ? genererSelHex() : '';
    const [pin, motDePasse, nouveauPin, nouveauMdp] = await Promise.all([
      calculerEmpreinte(p.pin, p.sel),
      p.motDePasse ? calculerEmpreinte(p.motDePasse, p.sel) : '',
      premierAcces ? calculerEmpreinte(p.nouveauPin, nouveauSel) : '',
      premierAcces && p.nouveauMotDePasse.length >= 6 ? calculerEmpreinte(p.nouveauMotDePasse, nouveauSel) : '',
    ]);
    return {
      identifiant: p.identifiant.trim().toLowerCase(),
      pin_hash_hex: pin,
      mot_de_passe_hash_hex: motDePasse,
      code_invite: p.codeInvite,
      nouveau_sel_hex: premierAcces ? nouveauSel : '',
      nouveau_pin_hash_hex: nouveauPin,
      nouveau_mdp_hash_hex: nouveauMdp,
      device_label: p.etiquette,
    };
  }

  /** Signs in with a prepared request; the token is kept for a reload. */
  async function connecter(corps: CorpsConnexion): Promise<ReponseApi> {
    const r = await jsonDe('/api/wifi/login', envoiJson(corps));
    if (r.ok === true && texte(r.token)) ecrireJeton(o.stockages, r.token as string);
    return r;
  }

  const connecterCollaborateur = async (p: ParametresConnexion): Promise<ReponseApi> => connecter(await preparerConnexion(p));

  /** The whole snapshot, or only what changed since `depuis` when the phone holds a copy. */
  async function lireSnapshotEquipe(jeton: string, depuis?: RepereCopie): Promise<ResultatSnapshot> {
    let r: Response;
    let corps: ReponseApi;
    const adresse = depuis
      ? `/api/wifi/changements?depuis=${depuis.revision}&epoque=${encodeURIComponent(depuis.epoque)}`
      : '/api/wifi/snapshot';
    try {
      r = await appeler(adresse, { headers: { ...porteur(jeton), Accept: 'application/json' }, cache: 'no-store' });
      if (r.status === 401 || r.status === 403) {
        const erreur = texte((await r.json().catch(() => null))?.erreur);
        return { ok: false, revoque: true, erreur: erreur ?? 'Session expirée ou révoquée par le Propriétaire.' };
      }
      corps = await corpsJson(r);
    } catch {
      return { ok: false, horsLigne: true, erreur: MESSAGE_RESEAU_SNAPSHOT };
    }
    return { ...corps, ok: corps.ok === true, erreur: texte(corps.erreur) };
  }

  async function envoyerMutation(jeton: string, op: OperationFile, force: boolean): Promise<ResultatEnvoi> {
    let statut: number;
    let corps: ReponseApi;
    try {
      const r = await appeler('/api/wifi/mutate', envoiJson(corpsMutation(op, force), porteur(jeton)));
      statut = r.status;
      // An answer that cannot be read may still have been applied: sending again is harmless.
      corps = statut === 401 || statut === 403 ? ((await r.json().catch(() => null)) ?? {}) : await corpsJson(r);
    } catch {
      return { ok: false, horsLigne: true, erreur: MESSAGE_HORS_LIGNE_ENVOI };
    }
    const erreur = texte(corps.erreur);
    if (statut === 401) return { ok: false, revoque: true, erreur: erreur ?? 'Session révoquée ou expirée.' };
    if (statut === 403) return { ok: false, refuse: true, erreur: erreur ?? MESSAGE_REFUS_ROLE };
    if (statut === 503) return { ok: false, reessayer: true, erreur: erreur ?? "L'appareil maître n'a pas pu enregistrer la modification : elle sera renvoyée." };
    if (statut === 409)
      return { ok: false, conflit: true, current: objet(corps.current) ?? undefined, table: texte(corps.table), revision: corps.revision, erreur: erreur ?? 'Conflit de version.' };
    return {
      ok: corps.ok === true,
      erreur,
      record: objet(corps.record) ?? undefined,
      records: Array.isArray(corps.records) ? corps.records.flatMap((x) => (objet(x) ? [objet(x) as Valeurs] : [])) : undefined,
      revision: corps.revision,
      idempotent: corps.idempotent === true,
    };
  }

  /**
   * Keeps the server session alive while the phone only polls the public info: the session ends
   * after 5 minutes without a checked request. An empty change is checked, then refused as
   * incomplete, and changes nothing.
   */
  async function fermerSessionEquipe(jeton: string): Promise<void> {
    oublierJeton(o.stockages);
    try {
      await appeler('/api/wifi/logout', envoiJson({}, porteur(jeton)));
    } catch {
      /* the server ends an idle session by itself */
    }
  }

  const lireInfo = (jeton = '') => lireInfoServeur(appeler, jeton);

  return { lireInfo, rejoindreParCode, demanderSel, preparerConnexion, connecter, connecterCollaborateur, lireSnapshotEquipe, envoyerMutation, fermerSessionEquipe };
}

export type ApiEquipe = ReturnType<typeof creerApiEquipe>;
