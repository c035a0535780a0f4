// Sync packages: plain JSON files carrying every working record and the recent deletions of one
// device, merged into another device's registers record by record.
import { enregistrerFichier, texteEnBase64, type ResultatFichier } from '../platform/fichiers';
import { catalogue, tablesModules } from '../engine/catalogue';
import { db, lireMeta, lireTable, type Fiche, type Tombstone } from '../store/base';
import { uuid } from '../store/crypto';
import { appliquerTombstones, ecrireFichesRecues, lireTombstones } from '../store/fiches';
import type { Conflit } from './conflits';
import { fusionnerTable, type DerniersEchanges } from './fusion';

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
  for (const m of catalogue) tables[m.table] = (await lireTable(m.table)).filter((f) => f.est_formation !== true);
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
    texteEnBase64(JSON.stringify(paquet, null, 2)),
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

const estObjet = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/**
 * Applies a package's text: tombstones first, then each table in catalogue order. There is no
 * transaction over the whole import: what was applied before a failure stays applied.
 */
export async function importerTextePaquet(texte: string, utilisateur: string): Promise<ResultatImport> {
  const paquet: unknown = JSON.parse(texte);
  if (!estObjet(paquet)) throw new Error('paquet invalide');
  const tables = estObjet(paquet.tables) ? paquet.tables : {};
  const r: ResultatImport = { ajoutes: 0, misAJour: 0, supprimes: 0, conflits: [] };

  if (Array.isArray(paquet.tombstones) && paquet.tombstones.length > 0) {
    // A record the package carries outlives a stale tombstone of the same package.
    const portes = new Set<string>();
    for (const t of tablesModules) {
      const liste = tables[t];
      if (Array.isArray(liste)) for (const f of liste) if (estObjet(f)) portes.add(`${t}\u0000${String(f.id)}`);
    }
    const entrants = (paquet.tombstones as Tombstone[]).filter((t) => !portes.has(`${t.table}\u0000${t.id}`));
    r.supprimes = await appliquerTombstones(entrants, utilisateur);
  }

  for (const m of catalogue) {
    const entrants = tables[m.table];
    if (!Array.isArray(entrants)) continue;
    const fusion = fusionnerTable(await lireTable(m.table), entrants as Fiche[], m.table, await derniersEchanges(m.table));
    await db.transaction('rw', [db.module(m.table), db.meta], async () => {
      await ecrireFichesRecues(m.table, [...fusion.ajoutes, ...fusion.remplaces]);
      await noterEchanges(m.table, fusion.enPhase);
    });
    r.ajoutes += fusion.ajoutes.length;
    r.misAJour += fusion.remplaces.length;
    r.conflits.push(...fusion.conflits);
  }
  return r;
}

export const messageImport = (r: ResultatImport) =>
  `Synchronisation : ${r.ajoutes} ajouté(s), ${r.misAJour} mis à jour, ${r.supprimes} supprimé(s), ${r.conflits.length} conflit(s) à arbitrer.`;
