// Writing a sync package: every working record and the recent deletions of this device, as
// two-space JSON. Free of the page's document, so that the writing worker runs it too.
import { catalogue } from '../engine/catalogue';
import { db, lireMeta, lireTableParTranches, type Fiche, type Tombstone } from '../store/base';
import { uuid } from '../store/crypto';
import { lireTombstones } from '../store/fiches';
import { morceauxJsonIndente } from '../json';
import type { Suivi } from './enveloppe';
import { blobDeMorceaux } from './travailleur';

const CLE_APPAREIL = 'appareil_sync';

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

/** The package's text in pieces, one per record, with the share written so far told to `suivi`. */
export function* morceauxPaquet(paquet: PaquetSync, suivi?: Suivi): Generator<string, void, undefined> {
  // Each record is written as two pieces (separator, then the record): their count tells the progress.
  const pieces = 2 * (Object.values(paquet.tables).reduce((n, l) => n + l.length, 0) + paquet.tombstones.length) || 1;
  let ecrites = 0;
  for (const m of morceauxJsonIndente(paquet, 3)) {
    if (++ecrites % 1000 === 0) suivi?.(ETAPE_FICHIER, Math.min(1, ecrites / pieces));
    yield m;
  }
}

export const ETAPE_FICHIER = 'Préparation du fichier…';

/** The package file as a Blob, and the number of deletions it carries. */
export async function blobPaquet(maintenant: Date, suivi?: Suivi): Promise<{ fichier: Blob; suppressions: number }> {
  suivi?.('Lecture des registres…');
  const paquet = await construirePaquet(maintenant);
  return { fichier: blobDeMorceaux(morceauxPaquet(paquet, suivi)), suppressions: paquet.tombstones.length };
}
