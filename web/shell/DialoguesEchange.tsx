// The exchange dialogs as the frame draws them: the backup dialog when open, the conflict dialog
// whenever conflicts are pending.
import type { Dispatch } from 'react';
import type { Action, EtatShell } from './etat';
import { fusionnerStructure } from '../profile/structure';
import { texteErreur } from '../texte';
import type { ChoixConflit, Conflit, SourceConflit } from '../exchange/conflits';
import { DialogueConflit } from '../exchange/DialogueConflit';
import { DialogueSauvegarde } from '../exchange/DialogueSauvegarde';
import { resoudreConflit, type Resolveur } from '../exchange/resolution';

interface Props {
  etat: EtatShell;
  envoyer: Dispatch<Action>;
  recompter: () => Promise<void>;
  /** Resolvers of other conflict sources (Wi-Fi on a phone). */
  resolveurs?: Partial<Record<SourceConflit, Resolveur>>;
  /** Told of the conflicts put off by "Reporter", so their source can keep them for later. */
  surReporter?: (conflits: readonly Conflit[]) => void;
}

export function DialoguesEchange({ etat, envoyer, recompter, resolveurs, surReporter }: Props) {
  const utilisateur = etat.compte?.identifiant || 'proprietaire';

  async function resoudre(c: Conflit, choix: ChoixConflit) {
    try {
      const r = await resoudreConflit(c, choix, utilisateur, resolveurs);
      if (r.etat === 'rafraichi') envoyer({ type: 'conflitRafraichi', conflit: r.conflit });
      else envoyer({ type: 'conflitRetire' });
      envoyer({ type: 'messageSynchronisation', texte: r.message });
      if (r.etat === 'resolu') await recompter().catch(() => undefined);
    } catch (e) {
      envoyer({ type: 'messageSynchronisation', texte: `Résolution impossible : ${texteErreur(e)}` });
    }
  }

  return (
    <>
      {etat.sauvegarde && (
        <DialogueSauvegarde
          demande={etat.sauvegarde}
          structure={etat.structure}
          utilisateur={utilisateur}
          onFermer={() => envoyer({ type: 'sauvegarde', demande: null })}
          onRestauree={async (r) => {
            if (r.structure) envoyer({ type: 'structure', structure: fusionnerStructure(r.structure) });
            await recompter();
          }}
        />
      )}
      {etat.conflits.length > 0 && (
        <DialogueConflit conflits={etat.conflits} onResoudre={resoudre} onFermer={() => {
            surReporter?.(etat.conflits);
            envoyer({ type: 'conflitsReportes' });
          }}
        />
      )}
    </>
  );
}
