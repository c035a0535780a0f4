// Random histories over a principal, two phones and a second site, for the model-based test and the
// soak script: the real store, sharing cycle, phone client and package code, with the sharing
// server either the in-memory stand-in that keeps its wire rules (versions, repeats, roles) or the
// real one on 127.0.0.1.
import fc from 'fast-check';
import type { Valeurs } from '../engine/modele';
import type { Fiche } from '../store/base';
import type { Fetch } from '../sharing/apiEquipe';
import { cheminEquipe } from '../sharing/cheminEquipe';
import { creerClientEquipe, type ClientEquipe, type ConflitWifi } from '../sharing/clientEquipe';
import { creerCyclePrincipal, type CyclePrincipal } from '../sharing/principal';
import { CLE_JETON, lireFile } from '../sharing/stockageEquipe';
import { FauxServeur, stockagesMemoire } from './serveur';
import { ascendance } from '../replication/lignee';

export const T = 'carte_boissons';
/**
 * A step names a record by its rank among the records the device holds; a rank past the end
 * creates one. The window and the second site create under shared names (as samples or a restored
 * backup would), phones under names of their own (a phone draws random ids).
 */
const RANGS = 3;

/** What one site needs: its own database and the package, settlement and store code bound to it. */
export interface Site {
  base: typeof import('../store/base');
  fiches: typeof import('../store/fiches');
  paquet: typeof import('../exchange/paquetSync');
  resolution: typeof import('../exchange/resolution');
  conflits: typeof import('../exchange/conflitsStockes');
  cheminMagasin: typeof import('../store/cheminMagasin');
}

export type Etape =
  | { t: 'ecrireTel'; p: number; i: number }
  | { t: 'supprimerTel'; i: number }
  | { t: 'ecrirePrincipal'; i: number }
  | { t: 'supprimerPrincipal'; i: number }
  | { t: 'ouvrirFormulaire'; i: number }
  | { t: 'enregistrerFormulaire' }
  | { t: 'ecrireSite'; i: number }
  | { t: 'coupureTel'; p: number; coupe: boolean }
  | { t: 'rechargerTel'; p: number }
  | { t: 'echangeTel'; p: number }
  | { t: 'serveur'; coupe: boolean }
  | { t: 'cycle' }
  | { t: 'rechargerPrincipal' }
  | { t: 'paquetVersSite' }
  | { t: 'paquetDuSite' }
  | { t: 'regler'; ou: 'principal' | 'site' | 'tel0' | 'tel1'; choix: 'local' | 'distant' | 'reporter' };

const i = fc.nat({ max: RANGS - 1 });
const tel = fc.constantFrom(0, 1);
export const etape: fc.Arbitrary<Etape> = fc.oneof(
  { weight: 4, arbitrary: fc.record({ t: fc.constant('ecrireTel' as const), p: tel, i }) },
  { weight: 1, arbitrary: fc.record({ t: fc.constant('supprimerTel' as const), i }) },
  { weight: 3, arbitrary: fc.record({ t: fc.constant('ecrirePrincipal' as const), i }) },
  { weight: 1, arbitrary: fc.record({ t: fc.constant('supprimerPrincipal' as const), i }) },
  { weight: 2, arbitrary: fc.record({ t: fc.constant('ouvrirFormulaire' as const), i }) },
  { weight: 2, arbitrary: fc.record({ t: fc.constant('enregistrerFormulaire' as const) }) },
  { weight: 2, arbitrary: fc.record({ t: fc.constant('ecrireSite' as const), i }) },
  { weight: 2, arbitrary: fc.record({ t: fc.constant('coupureTel' as const), p: tel, coupe: fc.boolean() }) },
  { weight: 1, arbitrary: fc.record({ t: fc.constant('rechargerTel' as const), p: tel }) },
  { weight: 3, arbitrary: fc.record({ t: fc.constant('echangeTel' as const), p: tel }) },
  { weight: 1, arbitrary: fc.record({ t: fc.constant('serveur' as const), coupe: fc.boolean() }) },
  { weight: 3, arbitrary: fc.record({ t: fc.constant('cycle' as const) }) },
  { weight: 1, arbitrary: fc.record({ t: fc.constant('rechargerPrincipal' as const) }) },
  { weight: 2, arbitrary: fc.record({ t: fc.constant('paquetVersSite' as const) }) },
  { weight: 2, arbitrary: fc.record({ t: fc.constant('paquetDuSite' as const) }) },
  {
    weight: 3,
    arbitrary: fc.record({
      t: fc.constant('regler' as const),
      ou: fc.constantFrom('principal' as const, 'site' as const, 'tel0' as const, 'tel1' as const),
      choix: fc.constantFrom('local' as const, 'distant' as const, 'reporter' as const),
    }),
  },
);
export const histoire = fc.array(etape, { minLength: 1, maxLength: 16 });

/** The sharing server as histories drive it: the window's host commands and the phones' requests. */
export interface ServeurHistoires {
  /** Stopped: the phones' requests and the window's commands fail. */
  coupe: boolean;
  fetch: Fetch;
  commande(nom: string, args: Record<string, unknown>): Promise<unknown>;
  /** Nothing held: no records, changes, sessions nor conflicts. */
  reinitialiser(): Promise<void>;
  /** The phones' sessions (tokens jeton-awa and jeton-paul), once a snapshot named their accounts. */
  ouvrirSessions(): Promise<void>;
  /** The records of the histories' table, the changes not pulled yet, the changes accepted. */
  etat(): Promise<{ fiches: Valeurs[]; tirables: number; appliques: number }>;
}

/** The in-memory stand-in. */
export function serveurSimule(): ServeurHistoires {
  let s = new FauxServeur();
  return {
    get coupe() {
      return s.coupe;
    },
    set coupe(v) {
      s.coupe = v;
    },
    fetch: (a, i) => s.fetch(a, i),
    async commande(nom, args) {
      if (nom === 'tirer_mutations_wifi') return s.tirer();
      if (nom === 'maj_snapshot_wifi') return { ok: true, revision: s.publier(String(args.snapshotJson)) };
      return null;
    },
    async reinitialiser() {
      s = new FauxServeur();
      s.tables = { [T]: [] };
      s.sessions = new Map();
    },
    async ouvrirSessions() {
      s.sessions = new Map(TELEPHONES.map((t) => [`jeton-${t}`, t]));
    },
    async etat() {
      return { fiches: s.tables[T] ?? [], tirables: s.tirables.length, appliques: s.appliques.size };
    },
  };
}

/** The phones' accounts: a waiter who cannot delete, a manager who can. */
const TELEPHONES = ['awa', 'paul'] as const;
const COMPTES = [
  { id: 'c-awa', identifiant: 'awa', nom_complet: 'Awa', role: 'operateur', actif: true },
  { id: 'c-paul', identifiant: 'paul', nom_complet: 'Paul', role: 'gestionnaire', actif: true },
];

interface Telephone {
  client: ClientEquipe;
  stockages: ReturnType<typeof stockagesMemoire>;
  coupe: boolean;
  conflits: ConflitWifi[];
  identifiant: string;
  dernierUuid: string;
}

/** A change someone saw accepted: it must end in the data, or a recorded choice set it aside. */
interface Promesse {
  ou: string;
  id: string;
  op: string;
  /** The step it was made at. */
  etape: number;
}

const ops = (f: Valeurs | undefined) => (f && typeof f.op_uuid === 'string' ? f.op_uuid : '');

export class Monde {
  tels: Telephone[] = [];
  cycle!: CyclePrincipal;
  formulaire: { id: string; ouverte: Fiche } | null = null;
  promesses: Promesse[] = [];
  /** op → the versions its writer had in front of them (the one opened, or both sides of a settlement). */
  vu = new Map<string, string[]>();
  /** Ops a recorded choice set aside. */
  ecartees = new Set<string>();
  /** Record id → the step of its last deletion. */
  suppressions = new Map<string, number>();
  private etape = 0;
  /** Pairs of versions settled, per device: raising one again is a fault. */
  reglees = new Set<string>();
  faute = '';
  private n = 0;

  constructor(
    public principal: Site,
    public site: Site,
    public serveur: ServeurHistoires = serveurSimule(),
  ) {}

  async initialiser() {
    for (const s of [this.principal, this.site]) {
      s.base.db.close();
      await s.base.db.delete();
      await s.base.db.open();
    }
    await this.serveur.reinitialiser();
    this.serveur.coupe = false;
    // The phones' accounts, so that the window's snapshots keep their sessions.
    await this.principal.base.db.comptes.bulkPut(COMPTES);
    const hote = {
      invoke: async (commande: string, args: Record<string, unknown>) => {
        if (this.serveur.coupe) throw new Error('Serveur Wi-Fi arrêté.');
        return this.serveur.commande(commande, args);
      },
    };
    (window as unknown as { __VELMOR_HOTE__?: unknown }).__VELMOR_HOTE__ = hote;
    this.rechargerPrincipal();
    // Two records every device holds from the start, so that histories meet on them at once.
    for (const i of [0, 1]) await this.jouer({ t: 'ecrirePrincipal', i });
    await this.cycle.executer();
    await this.serveur.ouvrirSessions();
    for (const [i, identifiant] of TELEPHONES.entries()) {
      const stockages = stockagesMemoire();
      stockages.session.setItem(CLE_JETON, `jeton-${identifiant}`);
      this.tels[i] = { client: null as unknown as ClientEquipe, stockages, coupe: false, conflits: [], identifiant, dernierUuid: '' };
      await this.rechargerTel(i);
    }
    await this.transporter(this.principal, this.site, 'site');
  }

  rechargerPrincipal() {
    this.cycle = creerCyclePrincipal({
      invitations: () => [],
      signalerConflit: () => undefined,
      surComptes: () => undefined,
      surInvitations: () => undefined,
      surTirage: () => undefined,
      surFichesAppliquees: () => undefined,
    });
  }

  async rechargerTel(p: number) {
    const tel = this.tels[p];
    tel.conflits = [];
    tel.client = creerClientEquipe({
      fetch: (a, i) => (tel.coupe ? Promise.reject(new TypeError('Failed to fetch')) : this.serveur.fetch(a, i)),
      stockages: tel.stockages,
      uuid: () => (tel.dernierUuid = `${tel.identifiant}-${++this.n}`),
      surConflit: (c) => {
        if (this.reglees.has(`tel${p}:${c.operation.op_uuid}:${ops(c.distant)}`)) this.faute ||= `conflit déjà réglé soulevé de nouveau sur tel${p}`;
        tel.conflits = [...tel.conflits.filter((x) => x.operation.op_uuid !== c.operation.op_uuid), c];
      },
    });
    await tel.client.reprendreSession();
  }

  /** The record of rank `i` among `fiches`, or the name to create one under. */
  private choisir(fiches: readonly Valeurs[], i: number, nouveau: string): { id: string; fiche?: Valeurs } {
    const triees = [...fiches].sort((a, b) => String(a.id).localeCompare(String(b.id)));
    // A name already held here is an edit of that record, never a blind second creation.
    const f = triees[i] ?? triees.find((x) => x.id === nouveau);
    return f ? { id: String(f.id), fiche: f } : { id: nouveau };
  }

  private valeur(ou: string) {
    return `${ou}-${++this.n}`;
  }

  private promettre(ou: string, id: string, op: string, base: string[]) {
    this.promesses.push({ ou, id, op, etape: this.etape });
    this.vu.set(op, base);
  }

  private async ecrireMagasin(s: Site, ou: string, fid: string, ouverte?: Valeurs) {
    const chemin = s.cheminMagasin.cheminMagasin(ou, false, s.conflits.stockerConflitFormulaire);
    const versionBase = typeof ouverte?.version_enregistrement === 'number' ? ouverte.version_enregistrement : undefined;
    const r = await chemin.ecrire(T, { id: fid, designation: this.valeur(ou) }, versionBase);
    if (r.ok && r.record) this.promettre(ou, fid, ops(r.record), [ops(ouverte)]);
  }

  private async regler(s: Site, ou: string, choix: 'local' | 'distant' | 'reporter') {
    const [c] = await s.conflits.lireConflitsStockes();
    if (!c || choix === 'reporter') return;
    // As the window does: its Wi-Fi conflicts are settled in its own store.
    const r = await s.resolution.resoudreConflit(c, choix, ou, { wifi: s.resolution.resoudreConflitPaquet });
    if (r.etat !== 'resolu') return;
    this.reglees.add(`${ou}:${s.conflits.clePaire(c)}`);
    this.vu.set(ops(await s.base.lireFiche(T, c.id)), [ops(c.local), ops(c.distant)]);
    // The side not kept is set aside by a recorded choice.
    this.ecartees.add(ops(choix === 'local' ? c.distant : c.local));
  }

  private async reglerTel(p: number, choix: 'local' | 'distant' | 'reporter') {
    const tel = this.tels[p];
    const c = tel.conflits[0];
    if (!c) return;
    tel.conflits = tel.conflits.slice(1);
    if (choix === 'reporter') return tel.client.reporterConflit(c);
    this.reglees.add(`tel${p}:${c.operation.op_uuid}:${ops(c.distant)}`);
    const avant = lireFile(tel.stockages).filter((o) => o.type === 'upsert' && o.auteur === tel.identifiant && o.table === c.table && o.record?.id === c.id);
    if (choix === 'distant') {
      await tel.client.prendreVersionDistante(c);
      for (const o of avant) this.ecartees.add(o.op_uuid);
      return;
    }
    await tel.client.garderVersionLocale(c);
    // Mine again, under the op the client just drew, written with both sides in view.
    this.vu.set(tel.dernierUuid, [ops(c.distant), ...avant.map((o) => o.op_uuid)]);
  }

  async jouer(e: Etape) {
    this.etape++;
    // Steps are moments apart, as people's actions are: the later of a write and a deletion is
    // decided by their times, which must follow the steps' order.
    const avant = Date.now();
    while (Date.now() === avant) await new Promise((r) => setTimeout(r, 1));
    const principal = this.principal;
    switch (e.t) {
      case 'ecrireTel': {
        const tel = this.tels[e.p];
        if (!tel.client.etat().token) break;
        const { id, fiche: actuelle } = this.choisir(tel.client.etat().tables[T] ?? [], e.i, `${tel.identifiant}-${++this.n}`);
        const version = typeof actuelle?.version_enregistrement === 'number' ? actuelle.version_enregistrement : undefined;
        const chemin = cheminEquipe(tel.client, { uuid: () => `${tel.identifiant}-${++this.n}`, maintenant: () => Date.now() });
        const r = await chemin.ecrire(T, { id, designation: this.valeur(tel.identifiant) }, version);
        if (r.ok && r.record) this.promettre(tel.identifiant, id, ops(r.record), [ops(actuelle)]);
        break;
      }
      case 'supprimerTel': {
        const tel = this.tels[1];
        const { id, fiche } = this.choisir(tel.client.etat().tables[T] ?? [], e.i, '');
        if (!tel.client.etat().token || !fiche) break;
        const r = await tel.client.appliquerMutation({ type: 'delete', table: T, id });
        if (r.ok) this.suppressions.set(id, this.etape);
        break;
      }
      case 'ecrirePrincipal': {
        const { id, fiche } = this.choisir(await principal.base.lireTable(T), e.i, `r${e.i}`);
        await this.ecrireMagasin(principal, 'proprietaire', id, fiche);
        break;
      }
      case 'supprimerPrincipal': {
        const { id, fiche } = this.choisir(await principal.base.lireTable(T), e.i, '');
        if (!fiche) break;
        await principal.fiches.supprimerFiches(T, [id], 'proprietaire');
        this.suppressions.set(id, this.etape);
        break;
      }
      case 'ouvrirFormulaire': {
        const { id, fiche } = this.choisir(await principal.base.lireTable(T), e.i, '');
        this.formulaire = fiche ? { id, ouverte: fiche as Fiche } : null;
        break;
      }
      case 'enregistrerFormulaire':
        if (this.formulaire) await this.ecrireMagasin(principal, 'proprietaire', this.formulaire.id, this.formulaire.ouverte);
        this.formulaire = null;
        break;
      case 'ecrireSite': {
        const { id, fiche } = this.choisir(await this.site.base.lireTable(T), e.i, `r${e.i}`);
        await this.ecrireMagasin(this.site, 'site', id, fiche);
        break;
      }
      case 'coupureTel':
        this.tels[e.p].coupe = e.coupe;
        break;
      case 'rechargerTel':
        await this.rechargerTel(e.p);
        break;
      case 'echangeTel':
        await this.tels[e.p].client.echangePeriodique();
        break;
      case 'serveur':
        this.serveur.coupe = e.coupe;
        break;
      case 'cycle':
        await this.cycle.executer();
        break;
      case 'rechargerPrincipal':
        this.rechargerPrincipal();
        break;
      case 'paquetVersSite':
        await this.transporter(principal, this.site, 'site');
        break;
      case 'paquetDuSite':
        await this.transporter(this.site, principal, 'proprietaire');
        break;
      case 'regler':
        if (e.ou === 'principal') await this.regler(principal, 'principal', e.choix);
        else if (e.ou === 'site') await this.regler(this.site, 'site', e.choix);
        else await this.reglerTel(e.ou === 'tel0' ? 0 : 1, e.choix);
        break;
    }
  }

  private async transporter(de: Site, vers: Site, utilisateur: string) {
    const texte = JSON.stringify(await de.paquet.construirePaquet());
    const r = await vers.paquet.importerTextePaquet(texte, utilisateur);
    if ('erreur' in r) this.faute ||= `paquet refusé : ${r.erreur}`;
    else {
      const cote = vers === this.principal ? 'principal' : 'site';
      for (const c of r.conflits) if (this.reglees.has(`${cote}:${vers.conflits.clePaire(c)}`)) this.faute ||= `conflit déjà réglé soulevé de nouveau (${cote})`;
    }
  }

  /** Everyone back in reach, every queue sent, every conflict settled, every side exchanged. */
  async stabiliser(choix: (i: number) => 'local' | 'distant') {
    this.serveur.coupe = false;
    this.formulaire = null;
    for (const tel of this.tels) tel.coupe = false;
    let i = 0;
    for (let tour = 0; tour < 12; tour++) {
      for (const [p, tel] of this.tels.entries()) {
        await tel.client.synchroniser();
        while (tel.conflits.length) await this.reglerTel(p, choix(i++));
        await tel.client.synchroniser();
      }
      await this.cycle.executer();
      while ((await this.principal.conflits.lireConflitsStockes()).length) await this.regler(this.principal, 'principal', choix(i++));
      await this.transporter(this.principal, this.site, 'site');
      while ((await this.site.conflits.lireConflitsStockes()).length) await this.regler(this.site, 'site', choix(i++));
      await this.transporter(this.site, this.principal, 'proprietaire');
      while ((await this.principal.conflits.lireConflitsStockes()).length) await this.regler(this.principal, 'principal', choix(i++));
      await this.cycle.executer();
      await this.cycle.publier(true);
      for (const tel of this.tels) await tel.client.rafraichirDepuisPrincipal(true);
      if (await this.calme()) return;
    }
  }

  private async calme(): Promise<boolean> {
    const files = this.tels.some((t) => lireFile(t.stockages).length > 0 || t.conflits.length > 0);
    const conflits = (await this.principal.conflits.lireConflitsStockes()).length + (await this.site.conflits.lireConflitsStockes()).length;
    return !files && conflits === 0 && (await this.serveur.etat()).tirables === 0 && (await this.differences()).length === 0;
  }

  /** What each device holds: id → the visible value. */
  async vues(): Promise<Record<string, Record<string, unknown>>> {
    const vue = (fiches: readonly Valeurs[]) => Object.fromEntries(fiches.map((f) => [String(f.id), f.designation]).sort());
    return {
      principal: vue(await this.principal.base.lireTable(T)),
      site: vue(await this.site.base.lireTable(T)),
      serveur: vue((await this.serveur.etat()).fiches),
      ...Object.fromEntries(this.tels.map((t) => [t.identifiant, vue(t.client.etat().tables[T] ?? [])])),
    };
  }

  async differences(): Promise<string[]> {
    const vues = await this.vues();
    const reference = JSON.stringify(vues.principal);
    return Object.entries(vues)
      .filter(([, v]) => JSON.stringify(v) !== reference)
      .map(([ou, v]) => `${ou} ${JSON.stringify(v)} ≠ principal ${reference}`);
  }

  /** The versions the writer of `op` knew of, directly or through the versions they opened. */
  private connues(op: string): Set<string> {
    const vus = new Set<string>([op]);
    const pile = [op];
    while (pile.length) for (const a of this.vu.get(pile.pop()!) ?? []) if (!vus.has(a)) (vus.add(a), pile.push(a));
    return vus;
  }

  /** The faults of the history once settled; empty when the rules hold. */
  async fautes(): Promise<string[]> {
    const fautes = this.faute ? [this.faute] : [];
    fautes.push(...(await this.differences()));
    const finales = new Map((await this.principal.base.lireTable(T)).map((f: Fiche) => [f.id, f]));
    for (const p of this.promesses) {
      if (this.ecartees.has(p.op)) continue;
      // The later of a write and a deletion wins: a deletion made after this change may have set it
      // aside, one made before must not remove it.
      if ((this.suppressions.get(p.id) ?? -1) > p.etape) continue;
      const finale = finales.get(p.id);
      if (!finale) {
        fautes.push(`${p.ou} : ${p.id} (${p.op}) disparu sans suppression`);
        continue;
      }
      // Kept, or overwritten only by someone who had it in front of them; a merge made by the code
      // (no person's write) knows what it was written over, which its lineage names.
      const connues = new Set([finale.op_uuid, ...ascendance(finale)].flatMap((op) => [...this.connues(op)]));
      if (!connues.has(p.op)) fautes.push(`${p.ou} : ${p.id} (${p.op}) perdu, finale ${finale.op_uuid} « ${String(finale.designation)} »`);
    }
    // Each phone change applied once by the principal: one journal entry per accepted op at most.
    const journal = await this.principal.base.db.journal.toArray();
    const parTel = journal.filter((j) => (TELEPHONES as readonly string[]).includes(j.utilisateur) && (j.action === 'CREATION' || j.action === 'MODIFICATION')).length;
    const { appliques } = await this.serveur.etat();
    if (parTel > appliques) fautes.push(`${parTel} écritures de téléphones pour ${appliques} opérations acceptées`);
    return fautes;
  }

  terminer() {
    delete (window as unknown as { __VELMOR_HOTE__?: unknown }).__VELMOR_HOTE__;
  }
}
