// The snapshot the principal hands to the sharing server: profile, accounts, invitations, the
// working records (no practice records), the deletion tombstones and the records whose change
// waits for the owner's choice (phones mark them and leave them out of their totals).
import { APPLICATION } from '../application';
import { lireComptes } from '../access/comptes';
import { lireInvitations, type Invitation } from '../access/invitations';
import { catalogue } from '../engine/catalogue';
import { lireParametre, lireTable } from '../store/base';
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
  const enAttente = new Map(conflits.map((c) => [`${c.table}\u0000${c.id}`, { table: c.table, id: c.id }]));
  return JSON.stringify({
    app_nom: APPLICATION.nom,
    app_version: APPLICATION.version,
    identifiant_paquet: APPLICATION.identifiantPaquet,
    structure: fusionnerStructure(structure ?? {}),
    comptes,
    invitations: avecExpirationMs(invitations),
    tables: Object.fromEntries(catalogue.map((m, i) => [m.table, tables[i].filter((f) => f.est_formation !== true)])),
    tombstones,
    conflits: [...enAttente.values()],
  });
}
