// Sync packages: plain JSON files carrying every working record and the recent deletions of one
// device, merged into another device's registers record by record.
import { enregistrerFichier, morceauxEnBase64, type ResultatFichier } from '../platform/fichiers';
import { catalogue, tablesModules } from '../engine/catalogue';
import { db, lireMeta, lireTable, lireTableParTranches, type Fiche, type Tombstone } from '../store/base';
import { uuid } from '../store/crypto';
import { appliquerTombstones, ecrireFichesRecues, ecriteApres, lireTombstones } from '../store/fiches';
import type { Conflit } from './conflits';
import { retirerConflitsDepasses, stockerConflits } from './conflitsStockes';
import { fusionnerTable, type DerniersEchanges } from './fusion';
import { estObjet, morceauxJsonIndente } from '../json';

export const MESSAGE_PAQUET_INVALIDE = 'Fichier de synchronisation invalide.';
const CLE_APPAREIL = 'appareil_sync';
const CLE_ECHANGES = 'echanges_sync';

export interface PaquetSync {
  version_format: 1;
  appareil_emetteur: string;
  genere_le: string;
  tables: Record<string, Fiche[]>;
  tombstones: Tombstone[];
}

/** A short identifier drawn once and kept with the data, so every package of this device carries the same one. */
export async function identifiantAppareil(): Promise<string> {
  return db.transaction('rw', db.meta, async () => {
    const connu = await lireMeta(CLE_APPAREIL);
    if (typeof connu === 'string' && connu) return connu;
    const nouveau = `KPR-${uuid().slice(0, 8).toUpperCase()}`;
    await db.meta.put({ cle: CLE_APPAREIL, valeur: nouveau });
    return nouveau;
  });
}

export async function construirePaquet(maintenant = new Date()): Promise<PaquetSync> {
  const tables: Record<string, Fiche[]> = {};
  for (const m of catalogue) tables[m.table] = (await lireTableParTranches(m.table)).filter((f) => f.est_formation !== true);
  return {
    version_format: 1,
    appareil_emetteur: await identifiantAppareil(),
    genere_le: maintenant.toISOString(),
    tables,
    tombstones: await lireTombstones(),
  };
}

export const nomFichierPaquet = (ms: number) => `sync-kpr-${ms}.json`;

export async function exporterPaquetSync(): Promise<{ ok: boolean; message: string }> {
  const maintenant = new Date();
  const paquet = await construirePaquet(maintenant);
  const r: ResultatFichier = await enregistrerFichier(
    nomFichierPaquet(maintenant.getTime()),
    'application/json',
    // Written record by record with pauses: one stringify of a year of records holds the page.
    await morceauxEnBase64(morceauxJsonIndente(paquet, 3), () => new Promise((ok) => setTimeout(ok, 0))),
    false,
  );
  return { ok: r.ok, message: r.ok ? `Paquet de synchronisation exporté (incluant ${paquet.tombstones.length} suppression(s)). ${r.message}` : r.message };
}

// ---- Import. ----

type Echanges = Record<string, Record<string, string>>;

async function lireEchanges(): Promise<Echanges> {
  const v = await lireMeta(CLE_ECHANGES);
  return v && typeof v === 'object' && !Array.isArray(v) ? (v as Echanges) : {};
}

/** Remembers, per record, the `op_uuid` of the version last shared with another device. */
export async function noterEchanges(table: string, enPhase: Readonly<Record<string, string>>): Promise<void> {
  if (Object.keys(enPhase).length === 0) return;
  await db.transaction('rw', db.meta, async () => {
    const tous = await lireEchanges();
    await db.meta.put({ cle: CLE_ECHANGES, valeur: { ...tous, [table]: { ...tous[table], ...enPhase } } });
  });
}

export async function derniersEchanges(table: string): Promise<DerniersEchanges> {
  return (await lireEchanges())[table] ?? {};
}

export interface ResultatImport {
  ajoutes: number;
  misAJour: number;
  supprimes: number;
  conflits: Conflit[];
}

export const MAX_ID = 128;

/** Why one record of a package cannot be stored, or null when it can. */
function defautFiche(f: unknown): string | null {
  if (!estObjet(f)) return "ce n'est pas un objet";
  if (typeof f.id !== 'string' || f.id === '') return 'identifiant texte manquant';
  if (f.id.length > MAX_ID) return `identifiant de plus de ${MAX_ID} caractères`;
  const v = f.version_enregistrement;
  if (!Number.isInteger(v) || (v as number) < 0) return 'version_enregistrement doit être un entier positif ou nul';
  return null;
}

/** The first fault of a package, named by table and position, or null when every record can be stored. */
export function verifierPaquet(paquet: Record<string, unknown>): string | null {
  if (paquet.tables !== undefined && !estObjet(paquet.tables)) return 'la liste des tables est illisible';
  const tables = estObjet(paquet.tables) ? paquet.tables : {};
  for (const [table, liste] of Object.entries(tables)) {
    if (!tablesModules.includes(table)) return `table inconnue « ${table} »`;
    if (!Array.isArray(liste)) return `la table « ${table} » n'est pas une liste`;
    for (const [i, f] of liste.entries()) {
      const defaut = defautFiche(f);
      if (defaut) return `table « ${table} », fiche n° ${i + 1} : ${defaut}`;
    }
  }
  if (paquet.tombstones !== undefined && !Array.isArray(paquet.tombstones)) return 'la liste des suppressions est illisible';
  for (const [i, t] of (Array.isArray(paquet.tombstones) ? paquet.tombstones : []).entries()) {
    if (!estObjet(t) || typeof t.table !== 'string' || typeof t.id !== 'string' || t.id.length > MAX_ID)
      return `suppression n° ${i + 1} illisible`;
  }
  return null;
}

/**
 * Applies a package's text: tombstones first, then each table in catalogue order. Every record is
 * checked first, then local records are read, merged and written in one transaction: a change
 * applied meanwhile (a phone's, pulled by the sharing cycle) is never overwritten unseen, and a
 * package refused half-way leaves nothing behind. Conflicts are stored with the records.
 */
export async function importerTextePaquet(texte: string, utilisateur: string): Promise<ResultatImport | { erreur: string }> {
  let paquet: unknown;
  try {
    paquet = JSON.parse(texte);
  } catch {
    return { erreur: MESSAGE_PAQUET_INVALIDE };
  }
  if (!estObjet(paquet)) return { erreur: MESSAGE_PAQUET_INVALIDE };
  const defaut = verifierPaquet(paquet);
  if (defaut) return { erreur: `${MESSAGE_PAQUET_INVALIDE} Paquet refusé, rien n'a été importé : ${defaut}.` };
  const tables = (estObjet(paquet.tables) ? paquet.tables : {}) as Record<string, Fiche[]>;
  const origine = typeof paquet.appareil_emetteur === 'string' ? paquet.appareil_emetteur.slice(0, MAX_ID) : '';
  const tombstones = (Array.isArray(paquet.tombstones) ? paquet.tombstones : []) as Tombstone[];

  return db.transaction('rw', [...tablesModules.map((t) => db.module(t)), db.meta, db.journal], async () => {
    const r: ResultatImport = { ajoutes: 0, misAJour: 0, supprimes: 0, conflits: [] };
    if (tombstones.length > 0) {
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
    for (const m of catalogue) {
      const entrants = tables[m.table]?.filter((f) => apresSuppression(m.table, f));
      if (!entrants) continue;
      const fusion = fusionnerTable(await lireTable(m.table), entrants, m.table, await derniersEchanges(m.table));
      const recus = [...fusion.ajoutes, ...fusion.remplaces];
      await ecrireFichesRecues(m.table, recus);
      await noterEchanges(m.table, fusion.enPhase);
      await retirerConflitsDepasses(m.table, recus);
      const conflits = fusion.conflits.map((c) => ({ ...c, ...(origine ? { origine } : {}) }));
      r.ajoutes += fusion.ajoutes.length;
      r.misAJour += fusion.remplaces.length;
      // A pair of versions already waiting is not raised again.
      r.conflits.push(...(await stockerConflits(conflits)));
    }
    return r;
  });
}

export const messageImport = (r: ResultatImport) =>
  `Synchronisation : ${r.ajoutes} ajouté(s), ${r.misAJour} mis à jour, ${r.supprimes} supprimé(s), ${r.conflits.length} conflit(s) à arbitrer.`;
