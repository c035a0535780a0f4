// Sync packages: plain JSON files carrying every working record and the recent deletions of one
// device, merged into another device's registers record by record.
import { enregistrerFichier, morceauxEnBase64, type ResultatFichier } from '../platform/fichiers';
import { catalogue, tablesModules } from '../engine/catalogue';
import { db, lireMeta, type Fiche, type Tombstone } from '../store/base';
import { appliquerTombstones, ecrireFichesRecues, ecriteApres, lireTombstones } from '../store/fiches';
import type { Conflit } from './conflits';
import { retirerConflitsDepasses, stockerConflits } from './conflitsStockes';
import { fusionnerParTranches } from './fusion';
import { estObjet } from '../json';
import { texteErreur } from '../texte';
import type { Suivi } from './enveloppe';
import { analyserPaquet, MAX_ID, MESSAGE_PAQUET_INVALIDE } from './lecturePaquet';
import { ecrireDansTravailleur } from './ecriture';
import { objetDuTravailleur, texteDe } from './travailleur';
import { construirePaquet, morceauxPaquet } from './ecriturePaquet';

export { construirePaquet } from './ecriturePaquet';

const CLE_ECHANGES = 'echanges_sync';

export const nomFichierPaquet = (ms: number) => `sync-kpr-${ms}.json`;

export async function exporterPaquetSync(suivi?: Suivi): Promise<{ ok: boolean; message: string }> {
  const maintenant = new Date();
  const ici = async () => {
    suivi?.('Lecture des registres…');
    const paquet = await construirePaquet(maintenant);
    // Written record by record with pauses: one stringify of a year of records holds the page.
    const fichier = await morceauxEnBase64(morceauxPaquet(paquet, suivi), () => new Promise((ok) => setTimeout(ok, 0)));
    return { fichier, suppressions: paquet.tombstones.length };
  };
  const { fichier, suppressions } = await ecrireDansTravailleur({ sorte: 'paquet', maintenant: maintenant.getTime() }, ici, suivi);
  if (!(fichier instanceof Blob) && typeof fichier !== 'string') throw new Error("le fichier n'a pas pu être produit");
  suivi?.('Enregistrement du fichier…', 1);
  const r: ResultatFichier = await enregistrerFichier(nomFichierPaquet(maintenant.getTime()), 'application/json', fichier, false);
  return { ok: r.ok, message: r.ok ? `Paquet de synchronisation exporté (incluant ${Number(suppressions)} suppression(s)). ${r.message}` : r.message };
}

// ---- Import. ----

type Echanges = Record<string, Record<string, string>>;

async function lireEchanges(): Promise<Echanges> {
  const v = await lireMeta(CLE_ECHANGES);
  return v && typeof v === 'object' && !Array.isArray(v) ? (v as Echanges) : {};
}

/** Puts `enPhase` into the map in place (a year of ids is costly to copy); true when anything changed. */
function ajouterEchanges(tous: Echanges, table: string, enPhase: Readonly<Record<string, string>>): boolean {
  const liste = (tous[table] ??= {});
  let change = false;
  for (const [id, op] of Object.entries(enPhase)) {
    if (liste[id] === op) continue;
    liste[id] = op;
    change = true;
  }
  return change;
}

/** Remembers, per record, the `op_uuid` of the version last shared with another device. */
export async function noterEchanges(table: string, enPhase: Readonly<Record<string, string>>): Promise<void> {
  if (Object.keys(enPhase).length === 0) return;
  await db.transaction('rw', db.meta, async () => {
    const tous = await lireEchanges();
    if (ajouterEchanges(tous, table, enPhase)) await db.meta.put({ cle: CLE_ECHANGES, valeur: tous });
  });
}

export interface ResultatImport {
  ajoutes: number;
  misAJour: number;
  supprimes: number;
  conflits: Conflit[];
}

/** The package parsed and checked in a worker when the page can start one, else here. */
async function lirePaquet(contenu: string | Blob, suivi?: Suivi): Promise<{ paquet: Record<string, unknown> } | { erreur: string }> {
  const ici = async () => {
    const r = analyserPaquet(await texteDe(contenu));
    if ('erreur' in r) throw new Error(r.erreur);
    return r.paquet;
  };
  try {
    return { paquet: await objetDuTravailleur(() => new Worker(new URL('./lecturePaquet.worker.ts', import.meta.url), { type: 'module' }), contenu, ici, suivi) };
  } catch (e) {
    return { erreur: texteErreur(e) || MESSAGE_PAQUET_INVALIDE };
  }
}

/**
 * Applies a package (its text, or the chosen file itself): tombstones first, then each table in
 * catalogue order. Every record is checked first, then local records are read, merged and written
 * in one transaction: a change applied meanwhile (a phone's, pulled by the sharing cycle) is never
 * overwritten unseen, and a package refused half-way leaves nothing behind. Reads, merges and writes
 * go slice by slice inside that transaction, each slice driven by its own store request. Conflicts
 * are stored with the records.
 */
export async function importerTextePaquet(contenu: string | Blob, utilisateur: string, suivi?: Suivi): Promise<ResultatImport | { erreur: string }> {
  suivi?.('Lecture du paquet…');
  const lu = await lirePaquet(contenu, suivi);
  if ('erreur' in lu) return lu;
  const paquet = lu.paquet;
  const tables = (estObjet(paquet.tables) ? paquet.tables : {}) as Record<string, Fiche[]>;
  const origine = typeof paquet.appareil_emetteur === 'string' ? paquet.appareil_emetteur.slice(0, MAX_ID) : '';
  const tombstones = (Array.isArray(paquet.tombstones) ? paquet.tombstones : []) as Tombstone[];

  return db.transaction('rw', [...tablesModules.map((t) => db.module(t)), db.meta, db.journal], async () => {
    const r: ResultatImport = { ajoutes: 0, misAJour: 0, supprimes: 0, conflits: [] };
    if (tombstones.length > 0) {
      suivi?.('Application des suppressions…');
      // A record the package carries outlives a stale tombstone of the same package.
      const portes = new Set(Object.entries(tables).flatMap(([t, liste]) => liste.map((f) => `${t}\u0000${f.id}`)));
      r.supprimes = await appliquerTombstones(tombstones.filter((t) => !portes.has(`${t.table}\u0000${t.id}`)), utilisateur);
    }
    // A record deleted here comes back only when it was written after the deletion.
    const supprimes = new Map((await lireTombstones()).map((t) => [`${t.table}\u0000${t.id}`, t.deleted_at]));
    const apresSuppression = (table: string, f: Fiche) => {
      const le = supprimes.get(`${table}\u0000${f.id}`);
      return le === undefined || ecriteApres(f, le);
    };
    const total = catalogue.reduce((n, m) => n + (tables[m.table]?.length ?? 0), 0);
    let faits = 0;
    // Read once and written once: the map holds an entry for every record ever exchanged.
    const echanges = await lireEchanges();
    let echangesChanges = false;
    for (const m of catalogue) {
      const entrants = tables[m.table]?.filter((f) => apresSuppression(m.table, f));
      if (!entrants) continue;
      const t = db.module(m.table);
      const etape = `Comparaison des fiches : ${m.nom}…`;
      suivi?.(etape, total ? faits / total : 1);
      const fusion = await fusionnerParTranches(entrants, m.table, echanges[m.table] ?? {}, (ids) => t.bulkGet(ids), (n) =>
        suivi?.(etape, total ? (faits + n) / total : 1),
      );
      faits += tables[m.table].length;
      const recus = [...fusion.ajoutes, ...fusion.remplaces];
      if (recus.length) suivi?.(`Écriture des fiches reçues : ${m.nom}…`, total ? faits / total : 1);
      await ecrireFichesRecues(m.table, recus);
      if (ajouterEchanges(echanges, m.table, fusion.enPhase)) echangesChanges = true;
      await retirerConflitsDepasses(m.table, recus);
      const conflits = fusion.conflits.map((c) => ({ ...c, ...(origine ? { origine } : {}) }));
      r.ajoutes += fusion.ajoutes.length;
      r.misAJour += fusion.remplaces.length;
      // A pair of versions already waiting is not raised again.
      r.conflits.push(...(await stockerConflits(conflits)));
    }
    if (echangesChanges) await db.meta.put({ cle: CLE_ECHANGES, valeur: echanges });
    return r;
  });
}

export const messageImport = (r: ResultatImport) =>
  `Synchronisation : ${r.ajoutes} ajouté(s), ${r.misAJour} mis à jour, ${r.supprimes} supprimé(s), ${r.conflits.length} conflit(s) à arbitrer.`;
