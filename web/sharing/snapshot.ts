// The snapshot the principal hands to the sharing server: profile, accounts, invitations, the
// working records (no practice records), the deletion tombstones and the records whose change
// waits for the owner's choice (phones mark them and leave them out of their totals).
import { APPLICATION } from '../application';
import { lireComptes } from '../access/comptes';
import { lireInvitations, type Invitation } from '../access/invitations';
import { catalogue } from '../engine/catalogue';
import { db, lireParametre, lireTable, prendreChangements, rendreChangements, type Changements } from '../store/base';
import { demarrerServeur, type EtatWifi } from './hoteWifi';
import type { Valeurs } from '../engine/modele';
import { lireTombstones } from '../store/fiches';
import { fusionnerStructure } from '../profile/structure';
import { lireConflitsStockes } from '../exchange/conflitsStockes';

/** Invitations as the server reads them: each with its expiry in milliseconds. */
function avecExpirationMs(liste: readonly Invitation[]): Invitation[] {
  return liste.map((i) =>
    typeof i.expire_le_ms === 'number' ? i : { ...i, expire_le_ms: Date.parse(i.expire_le) || 0 },
  );
}

export async function construireSnapshot(invitationsEnMemoire: readonly Invitation[] = []): Promise<string> {
  const [structure, comptes, invitations, tables, tombstones, conflits] = await Promise.all([
    lireParametre('structure'),
    lireComptes(),
    lireInvitations(invitationsEnMemoire),
    Promise.all(catalogue.map((m) => lireTable(m.table))),
    lireTombstones(),
    lireConflitsStockes(),
  ]);
  return JSON.stringify({
    app_nom: APPLICATION.nom,
    app_version: APPLICATION.version,
    identifiant_paquet: APPLICATION.identifiantPaquet,
    structure: fusionnerStructure(structure ?? {}),
    comptes,
    invitations: avecExpirationMs(invitations),
    tables: Object.fromEntries(catalogue.map((m, i) => [m.table, tables[i].filter((f) => f.est_formation !== true)])),
    tombstones,
    conflits: fichesEnAttente(conflits),
  });
}

/** The records held for a choice, each once. */
function fichesEnAttente(conflits: readonly { table: string; id: string }[]): { table: string; id: string }[] {
  return [...new Map(conflits.map((c) => [`${c.table}\u0000${c.id}`, { table: c.table, id: c.id }])).values()];
}

/**
 * What changed since the last publication, as the server lays it over the snapshot it holds: each
 * record named as it stands now (a practice record or one gone reads as deleted), the tombstones of
 * the deleted, and the records held for a choice.
 */
export async function construireChangements(c: Changements): Promise<string> {
  const fiches: Record<string, Valeurs[]> = {};
  const supprimees: { table: string; id: string }[] = [];
  for (const [table, ids] of c.fiches) {
    const liste = [...ids];
    const lues = (await db.table(table).bulkGet(liste)) as (Valeurs | undefined)[];
    liste.forEach((id, i) => {
      const f = lues[i];
      if (f && f.est_formation !== true) (fiches[table] ??= []).push(f);
      else supprimees.push({ table, id });
    });
  }
  const [tombstones, conflits] = await Promise.all([supprimees.length > 0 ? lireTombstones() : [], lireConflitsStockes()]);
  const supprime = new Set(supprimees.map((s) => `${s.table}\u0000${s.id}`));
  return JSON.stringify({
    fiches,
    supprimees,
    tombstones: tombstones.filter((t) => supprime.has(`${t.table}\u0000${t.id}`)),
    conflits: fichesEnAttente(conflits),
  });
}

/** Starts the server on the whole snapshot, which says everything written so far. */
export async function demarrerSurSnapshot(invitations: readonly Invitation[], port?: number): Promise<EtatWifi> {
  const avant = prendreChangements();
  try {
    return await demarrerServeur(await construireSnapshot(invitations), port);
  } catch (e) {
    rendreChangements(avant);
    throw e;
  }
}
