// The page's side of the writing worker.
import type { Payload, Suivi } from './enveloppe';
import { objetDuTravailleur, type DemandeEcriture } from './travailleur';

/** Builds a file in the writing worker; `ici` builds it on this thread where no worker can start. */
export function ecrireDansTravailleur(demande: DemandeEcriture, ici: () => Promise<Payload>, suivi?: Suivi): Promise<Payload> {
  return objetDuTravailleur(() => new Worker(new URL('./ecriture.worker.ts', import.meta.url), { type: 'module' }), demande, ici, suivi);
}
