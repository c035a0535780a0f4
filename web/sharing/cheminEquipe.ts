// The register screens' write path on a phone: reads the shared tables, writes through the
// client's mutation function, with the envelope built here as the principal's store would.
import type { CheminEcriture, ResultatEcriture } from '../engine/ecriture';
import type { Valeurs } from '../engine/modele';
import type { ClientEquipe } from './clientEquipe';
import { chaine } from '../json';


export function cheminEquipe(
  client: Pick<ClientEquipe, 'etat' | 'appliquerMutation' | 'appliquerEnsemble'>,
  outils: { uuid: () => string; maintenant: () => number },
): CheminEcriture {
  /** The record as the principal's store would write it over version `versionBase`. */
  function enveloppe(valeurs: Valeurs, versionBase: number | undefined): Valeurs {
    const maintenant = new Date(outils.maintenant()).toISOString();
    return {
      ...valeurs,
      id: chaine(valeurs.id) || outils.uuid(),
      op_uuid: chaine(valeurs.op_uuid) || outils.uuid(),
      version_enregistrement: (versionBase ?? 0) + 1,
      cree_le: chaine(valeurs.cree_le) || maintenant,
      modifie_le: maintenant,
      est_formation: false,
    };
  }

  return {
    async lire(table) {
      return (client.etat().tables[table] ?? []).filter((f) => f.est_formation !== true);
    },

    maintenant: () => new Date(outils.maintenant()),

    nonSynchronisees(table) {
      return client.etat().nonSynchronisees[table] ?? [];
    },

    async ecrire(table, valeurs, versionBase): Promise<ResultatEcriture> {
      const record = enveloppe(valeurs, versionBase);
      // A new record goes with base 0: it must not exist yet, so a creation resent after the record
      // moved on is a conflict on the principal, never an overwrite.
      const r = await client.appliquerMutation({ type: 'upsert', table, record, base_version: versionBase ?? 0 });
      if (r.conflit) return { ok: false, conflit: true, message: r.message || 'Conflit détecté : choisissez la version dans la fenêtre de résolution.' };
      if (r.horsLigne || r.enAttente)
        return { ok: true, record, message: r.message || 'Hors ligne : fiche enregistrée en brouillon et mise en attente de synchronisation.' };
      if (r.ok) return { ok: true, record: r.record ?? record, message: r.message };
      return { ok: false, message: r.message || "Enregistrement refusé par l'appareil maître." };
    },

    /** A settlement's records as one queued operation: the principal takes all of them or none. */
    async ecrireEnsemble(ecritures) {
      const r = await client.appliquerEnsemble(ecritures.map((e) => ({ table: e.table, record: enveloppe(e.valeurs, e.versionBase), base_version: e.versionBase ?? 0 })));
      if (!r.ok) throw new Error(r.message || "Enregistrement refusé par l'appareil maître.");
      return r.records ?? [];
    },

    /** One deletion per id, in order; a refusal stops the rest (the ones before stay deleted). */
    async supprimer(table, ids) {
      let n = 0;
      for (const id of ids) {
        // With the version deleted: the principal compares versions, never this phone's clock.
        const vue = (client.etat().tables[table] ?? []).find((f) => f.id === id);
        const base = Number(vue?.version_enregistrement);
        const r = await client.appliquerMutation({ type: 'delete', table, id, ...(Number.isInteger(base) && base > 0 ? { base_version: base } : {}) });
        if (!r.ok) return { ok: false, n, message: r.message || "Suppression refusée par l'appareil maître." };
        n++;
      }
      return { ok: true, n };
    },
  };
}
