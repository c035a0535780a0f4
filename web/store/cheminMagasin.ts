// The module screen's write path over the record store: serves the principal and practice mode.
import type { Valeurs } from '../engine/modele';
import type { CheminEcriture, ResultatEcriture } from '../engine/ecriture';
import { texteOuVide } from '../texte';
import { db, lireTable, type Fiche } from './base';
import { enregistrerFiche, enregistrerFiches, importeurFiches, supprimerFiches } from './fiches';

export const MESSAGE_FICHE_MODIFIEE =
  'Cette fiche a été modifiée ailleurs pendant votre saisie : rien n’est écrasé, choisissez la version à conserver.';

/** Keeps a stale form's values and the record that moved meanwhile, for the owner to choose. */
export type SurConflitFormulaire = (table: string, formulaire: Valeurs, versionBase: number, stocke: Fiche) => Promise<unknown>;

const estFormation = (f: Valeurs) => f.est_formation === true;

export function cheminMagasin(utilisateur: string, formation: boolean, surConflit?: SurConflitFormulaire): CheminEcriture {
  return {
    // The database applies overlapping transactions in the order they were opened.
    ecrituresSimultanees: 32,
    async lire(table) {
      const fiches = (await lireTable(table)) as Valeurs[];
      return fiches.filter((f) => estFormation(f) === formation);
    },
    async ecrire(table, valeurs, versionBase) {
      const id = texteOuVide(valeurs.id);
      if (versionBase === undefined || !id || formation) return { ok: true, record: (await enregistrerFiche(table, valeurs, utilisateur, formation)) as Valeurs };
      // An edit saves against the version it opened: a record that moved meanwhile is never overwritten unseen.
      const t = db.module(table);
      return db.transaction('rw', [t, db.journal, db.meta], async (): Promise<ResultatEcriture> => {
        const stocke = await t.get(id);
        if (stocke && Number(stocke.version_enregistrement) !== versionBase) {
          await surConflit?.(table, valeurs, versionBase, stocke);
          return { ok: false, conflit: true, message: MESSAGE_FICHE_MODIFIEE };
        }
        return { ok: true, record: (await enregistrerFiche(table, valeurs, utilisateur, formation)) as Valeurs };
      });
    },
    async ecrireEnsemble(ecritures) {
      const tables = [...new Set(ecritures.map((e) => db.module(e.table)))];
      // Written over the versions they were computed from, or not at all.
      return db.transaction('rw', [...tables, db.journal, db.meta], async () => {
        for (const e of ecritures) {
          if (e.versionBase === undefined) continue;
          const stocke = await db.module(e.table).get(texteOuVide(e.valeurs.id));
          if (stocke && Number(stocke.version_enregistrement) !== e.versionBase) throw new Error(MESSAGE_FICHE_MODIFIEE);
        }
        return (await enregistrerFiches(ecritures, utilisateur, formation)) as Valeurs[];
      });
    },
    importeur: (table) => importeurFiches(table, utilisateur, formation) as (lot: readonly Valeurs[]) => Promise<Valeurs[]>,
    async supprimer(table, ids) {
      const n = await supprimerFiches(table, [...ids], utilisateur);
      return { ok: true, n };
    },
  };
}
