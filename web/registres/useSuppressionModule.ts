// Deleting records: the confirmation dialog, then one grouped deletion through the write path.
import { useState } from 'react';
import { texteErreur } from '../texte';
import type { DefinitionModule } from '../engine/modele';
import type { CheminEcriture, ResultatSuppression } from '../engine/ecriture';

export interface OptionsSuppression {
  module: DefinitionModule;
  chemin: CheminEcriture;
  peutSupprimer: boolean;
  signaler: (message: string) => void;
  /** Closes the action sheet before the confirmation opens. */
  avantDemande: () => void;
  /** Reload; `n` records are gone. */
  apresSuppression: (n: number) => void;
  /** The deleted ids leave the selection and, if shown, the sheet. */
  surSupprimees: (ids: readonly string[]) => void;
}

export function useSuppressionModule(o: OptionsSuppression) {
  const [demande, setDemande] = useState<{ ids: string[]; libelle: string } | null>(null);
  const [enCours, setEnCours] = useState(false);

  function demander(ids: string[], libelle: string) {
    if (!o.peutSupprimer) return o.signaler("Votre rôle ne permet pas la suppression d'enregistrements.");
    o.avantDemande();
    setDemande({ ids, libelle });
  }

  async function confirmer() {
    if (!demande || enCours) return;
    const { ids } = demande;
    setEnCours(true);
    let r: ResultatSuppression;
    try {
      r = await o.chemin.supprimer(o.module.table, ids);
    } catch (e) {
      r = { ok: false, n: 0, message: `Suppression impossible : ${texteErreur(e)}` };
    }
    setEnCours(false);
    setDemande(null);
    o.apresSuppression(r.n);
    if (!r.ok) return o.signaler(r.message ?? 'Suppression refusée.');
    o.surSupprimees(ids);
    o.signaler(`${r.n} élément(s) supprimé(s) définitivement.`);
  }

  return { demande, enCours, demander, confirmer, annuler: () => setDemande(null) };
}
