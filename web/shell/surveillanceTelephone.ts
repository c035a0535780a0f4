// The phone's idle and background watch: an idle phone locks, keeping its session and queue, and
// the PIN alone resumes. A phone that cannot check a PIN (signed in before it kept one) signs out.
import { demarrerSurveillance, SEUIL_SECONDAIRE_MS, type OptionsSurveillance } from '../access/surveillance';
import { RAISON_VERROU_ARRIERE_PLAN, RAISON_VERROU_INACTIVITE, type ClientEquipe } from '../sharing/clientEquipe';

export function surveillerTelephone(
  client: () => Pick<ClientEquipe, 'verrouiller' | 'deconnecter'>,
  o: Pick<OptionsSurveillance, 'maintenant' | 'fenetre' | 'doc'> = {},
): () => void {
  const verrouillerOu = (raison: string, sinon: string) => () => {
    if (!client().verrouiller(raison)) void client().deconnecter(sinon);
  };
  return demarrerSurveillance({
    ...o,
    seuilMs: SEUIL_SECONDAIRE_MS,
    surInactivite: verrouillerOu(RAISON_VERROU_INACTIVITE, "Session Wi-Fi expirée après 5 minutes d'inactivité."),
    surRetourArrierePlan: verrouillerOu(RAISON_VERROU_ARRIERE_PLAN, "Session Wi-Fi fermée après 5 minutes d'inactivité."),
  });
}
