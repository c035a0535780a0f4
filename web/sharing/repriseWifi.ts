// At the window's start: sharing that was on when it closed, or when the program crashed, starts
// again on the port the host kept, so that phones find it at the address they know.
import type { Invitation } from '../access/invitations';
import { journaliser } from '../store/journal';
import { texteErreur } from '../texte';
import { etatServeur, type EtatWifi } from './hoteWifi';
import { demarrerSurSnapshot } from './snapshot';

/** The sharing state to boot with: the host's, after starting again what it kept. */
export async function etatWifiRepris(invitations: readonly Invitation[], utilisateur: string): Promise<EtatWifi> {
  const etat = await etatServeur();
  if (etat.actif || etat.port_a_reprendre === undefined) return etat;
  let repris: EtatWifi;
  try {
    repris = await demarrerSurSnapshot(invitations, etat.port_a_reprendre);
  } catch (e) {
    return { ...etat, echec_reprise: `Le partage Wi-Fi n'a pas pu reprendre (${texteErreur(e)}) : relancez-le depuis Équipe & Wi-Fi.` };
  }
  const details = repris.port_occupe === undefined ? 'actif' : `port ${repris.port_occupe} occupé`;
  await journaliser(utilisateur, 'REPRISE_WIFI_LOCAL', repris.url_base, details);
  return repris;
}
