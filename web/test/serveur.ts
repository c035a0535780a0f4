// Test helpers: an in-memory sharing server behind a fake `fetch`, and browser storages that can
// refuse writes. The server keeps only the rules the phone depends on (sessions, versions, repeats).
import type { Valeurs } from '../engine/modele';
import type { Fetch } from '../sharing/apiEquipe';
import type { StockagesEquipe, ZoneStockage } from '../sharing/stockageEquipe';

export class ZoneMemoire implements ZoneStockage {
  valeurs = new Map<string, string>();
  refuser = false;
  /** Longest value taken, as a browser's quota refuses a large one. */
  plafond = Infinity;
  getItem(cle: string) {
    return this.valeurs.get(cle) ?? null;
  }
  setItem(cle: string, valeur: string) {
    if (this.refuser || valeur.length > this.plafond) throw new Error('QuotaExceededError');
    this.valeurs.set(cle, valeur);
  }
  removeItem(cle: string) {
    this.valeurs.delete(cle);
  }
}

export function stockagesMemoire(): StockagesEquipe & { session: ZoneMemoire; local: ZoneMemoire } {
  return { session: new ZoneMemoire(), local: new ZoneMemoire() };
}

export interface Requete {
  chemin: string;
  /** With its query. */
  adresse: string;
  methode: string;
  corps: Record<string, unknown>;
  enTetes: Record<string, string>;
}

const json = (statut: number, corps: unknown) =>
  new Response(JSON.stringify(corps), { status: statut, headers: { 'Content-Type': 'application/json' } });

export class FauxServeur {
  tables: Record<string, Valeurs[]> = { carte_boissons: [] };
  /** The records the principal names as waiting for a choice, handed on to phones. */
  conflits: unknown[] = [];
  revision = 1;
  /** token → account identifier */
  sessions = new Map<string, string>([['jeton-awa', 'awa']]);
  roles: Record<string, string> = { awa: 'operateur', paul: 'gestionnaire' };
  appliques = new Set<string>();
  /** Changes waiting for the principal's pull, as the server hands them over. */
  tirables: Record<string, unknown>[] = [];
  /** The 401 text for a token without a session. */
  erreurSession = 'Session révoquée par le Propriétaire.';
  requetes: Requete[] = [];
  /** The network is down: every request fails. */
  coupe = false;
  /** The principal's disk refuses its state file: changes are answered 503 and not kept. */
  disquePlein = false;
  /** Requests still answered before the network goes down; null: no planned failure. */
  avantCoupure: number | null = null;
  /** The principal's clock as its answers carry it; null: answers carry no time. */
  heure: number | null = null;
  /** Requests whose answer waits until `liberer()`; matched by path. */
  retenir = new Set<string>();
  private attentes: (() => void)[] = [];

  liberer() {
    const a = this.attentes;
    this.attentes = [];
    a.forEach((f) => f());
  }

  chemins(): string[] {
    return this.requetes.map((r) => r.chemin);
  }

  mutations(): Record<string, unknown>[] {
    return this.requetes.filter((r) => r.chemin === '/api/wifi/mutate').map((r) => r.corps);
  }

  fiche(id: string): Valeurs | undefined {
    return this.tables.carte_boissons.find((f) => f.id === id);
  }

  private heureMaitre() {
    return this.heure === null ? {} : { heure_ms: this.heure };
  }

  fetch: Fetch = async (adresse, init = {}) => {
    const chemin = adresse.split('?')[0];
    const enTetes = (init.headers ?? {}) as Record<string, string>;
    const corps = typeof init.body === 'string' ? (JSON.parse(init.body) as Record<string, unknown>) : {};
    this.requetes.push({ chemin, adresse, methode: init.method ?? 'GET', corps, enTetes });
    if (this.retenir.has(chemin)) await new Promise<void>((f) => this.attentes.push(f));
    if (this.avantCoupure !== null && this.avantCoupure-- <= 0) this.coupe = true;
    if (this.coupe) throw new TypeError('Failed to fetch');
    const jeton = (enTetes.Authorization ?? '').replace('Bearer ', '');
    const compte = this.sessions.get(jeton);
    switch (chemin) {
      case '/api/wifi/info':
        if (jeton && !compte) return json(401, { ok: false, erreur: this.erreurSession });
        return json(200, { mode_principal: true, app_nom: 'App', app_version: '1', structure_nom: 'Chez Awa', revision: this.revision, ...this.heureMaitre() });
      // A stand-in that traces nothing: every read of changes is answered with everything.
      case '/api/wifi/changements':
      case '/api/wifi/snapshot':
        if (!compte) return json(401, { ok: false, erreur: this.erreurSession });
        return json(200, { ok: true, revision: this.revision, epoque: 'e1', structure: { nomOrganisme: 'Chez Awa' }, compte: { identifiant: compte, role: this.roles[compte] }, tables: structuredClone(this.tables), tombstones: [], conflits: structuredClone(this.conflits), ...this.heureMaitre() });
      case '/api/wifi/logout':
        this.sessions.delete(jeton);
        return json(200, { ok: true });
      case '/api/wifi/mutate':
        if (!compte) return json(401, { ok: false, erreur: this.erreurSession });
        if (this.disquePlein) return json(503, { ok: false, erreur: "L'appareil maître n'a pas pu enregistrer la modification sur son disque (disque plein ?)." });
        if (this.roles[compte] === 'operateur' && corps.type === 'delete')
          return json(403, { ok: false, erreur: 'Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire.' });
        return this.muter(corps, compte);
    }
    return json(404, { ok: false, erreur: 'Adresse inconnue.' });
  };

  /** The principal's side: a new snapshot from the window. */
  publier(snapshotJson: string): number {
    const s = JSON.parse(snapshotJson) as { tables: Record<string, Valeurs[]>; conflits?: unknown };
    this.tables = s.tables;
    this.conflits = Array.isArray(s.conflits) ? s.conflits : [];
    return ++this.revision;
  }

  /** The principal's side: each change handed over once. */
  tirer() {
    return { mutations: this.tirables.splice(0), comptes_maj: null, invitations_maj: null, sessions: [], revision: this.revision };
  }

  /** A batch: every record checked first, then all written, handed over as one change. */
  private muterLot(c: Record<string, unknown>, op: string, auteur: string): Response {
    const parties = (Array.isArray(c.ecritures) ? c.ecritures : []) as { table: string; record: Valeurs; base_version?: number }[];
    for (const p of parties) {
      const actuelle = (this.tables[p.table] ?? []).find((f) => f.id === p.record.id);
      if (actuelle && p.base_version !== undefined && c.force !== true && p.base_version < (actuelle.version_enregistrement as number))
        return json(409, { ok: false, conflict: true, erreur: 'Conflit de version : cette fiche a été modifiée ailleurs.', table: p.table, current: actuelle, revision: this.revision });
    }
    const mutations = parties.map((p, i) => {
      const table = (this.tables[p.table] ??= []);
      const j = table.findIndex((f) => f.id === p.record.id);
      const stockee = { ...p.record, version_enregistrement: j >= 0 ? Math.max(table[j].version_enregistrement as number, p.base_version ?? 0) + 1 : 1, op_uuid: `${op}.${i}` };
      if (j >= 0) table[j] = stockee;
      else table.push(stockee);
      return { op_uuid: stockee.op_uuid, type: 'upsert', table: p.table, record: stockee, utilisateur: auteur };
    });
    this.tirables.push({ op_uuid: op, type: 'lot', table: parties[0]?.table, mutations, utilisateur: auteur });
    this.appliques.add(op);
    this.revision++;
    return json(200, { ok: true, records: mutations.map((m) => m.record), revision: this.revision });
  }

  private muter(c: Record<string, unknown>, auteur = ''): Response {
    if (c.type === 'lot' && c.op_uuid) return this.appliques.has(c.op_uuid as string) ? json(200, { ok: true, idempotent: true, revision: this.revision }) : this.muterLot(c, c.op_uuid as string, auteur);
    if (!c.table || !c.op_uuid) return json(400, { ok: false, erreur: 'Paramètres de mutation incomplets (table/op_uuid).' });
    const op = c.op_uuid as string;
    if (this.appliques.has(op)) return json(200, { ok: true, idempotent: true, revision: this.revision });
    const table = (this.tables[c.table as string] ??= []);
    if (c.type === 'delete') {
      this.tables[c.table as string] = table.filter((f) => f.id !== c.id);
      // The time the deletion was made on the device, unless its clock is ahead of ours.
      const maintenant = new Date().toISOString();
      const faite = typeof c.cree_le === 'string' && c.cree_le < maintenant ? c.cree_le : maintenant;
      this.tirables.push({ op_uuid: op, type: 'delete', table: c.table, id: c.id, utilisateur: auteur, deleted_at: faite });
    } else {
      const record = c.record as Valeurs;
      const i = table.findIndex((f) => f.id === record.id);
      const courante = i >= 0 ? (table[i].version_enregistrement as number) : 0;
      const base = typeof c.base_version === 'number' ? c.base_version : undefined;
      if (i >= 0 && base !== undefined && c.force !== true && base < courante)
        return json(409, { ok: false, conflict: true, erreur: 'Conflit de version : cette fiche a été modifiée ailleurs.', current: table[i], revision: this.revision });
      const stockee = { ...record, version_enregistrement: i >= 0 ? Math.max(courante, base ?? 0) + 1 : 1, op_uuid: op };
      if (i >= 0) table[i] = stockee;
      else table.push(stockee);
      this.tirables.push({ op_uuid: op, type: 'upsert', table: c.table, record: stockee, utilisateur: auteur });
      this.appliques.add(op);
      this.revision++;
      return json(200, { ok: true, record: stockee, revision: this.revision });
    }
    this.appliques.add(op);
    this.revision++;
    return json(200, { ok: true, revision: this.revision });
  }
}
