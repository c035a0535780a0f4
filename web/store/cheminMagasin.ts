// The module screen's write path over the record store: serves the principal and practice mode.
import type { Valeurs } from '../engine/catalogue';
import type { CheminEcriture } from '../engine/ecriture';
import { lireTable } from './base';
import { enregistrerFiche, supprimerFiches } from './fiches';

const estFormation = (f: Valeurs) => f.est_formation === true;

export function cheminMagasin(utilisateur: string, formation: boolean): CheminEcriture {
  return {
    // The database applies overlapping transactions in the order they were opened.
    ecrituresSimultanees: 32,
    async lire(table) {
      const fiches = (await lireTable(table)) as Valeurs[];
      return fiches.filter((f) => estFormation(f) === formation);
    },
    async ecrire(table, valeurs) {
      const record = (await enregistrerFiche(table, valeurs, utilisateur, formation)) as Valeurs;
      return { ok: true, record };
    },
    async supprimer(table, ids) {
      const n = await supprimerFiches(table, [...ids], utilisateur);
      return { ok: true, n };
    },
  };
}
