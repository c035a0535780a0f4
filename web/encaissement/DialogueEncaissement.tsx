// Money taken in later on a sheet (a tab paid back, a bill's rest): amount and payment mode, then
// the settled record and its till entry written together.
import { useId, useState } from 'react';
import type { DefinitionModule } from '../engine/modele';
import { lireNombreSaisi } from '../engine/valeurs';
import type { ActionFiche, DialogueActionFiche } from '../registres/controles';
import { ChampNombre } from '../registres/ChampsFormulaire';
import { soireeDuMoment } from '../rapports/soirees';
import { texteErreur } from '../texte';
import { ActionsDialogue } from '../ui/ActionsDialogue';
import { Dialogue } from '../ui/Dialogue';
import { ErreurDialogue } from '../ui/ErreurDialogue';
import { confirmationReglement, ecrituresReglement, erreurMontantReglement, questionMontantDouteux, reglementPropose } from './reglements';

interface Props extends DialogueActionFiche {
  module: DefinitionModule;
  devise: string;
  /** Hour the evening ends, for the till entry's date. */
  coupure: number;
}

/** The sheet action of a register that takes money in later; offered where the path writes both records together. */
export function actionEncaissement(module: DefinitionModule, devise: string, coupure: number): ActionFiche {
  return {
    libelle: (fiche, chemin) => (chemin.ecrireEnsemble ? reglementPropose(module, fiche)?.libelle : undefined),
    Dialogue: (p) => <DialogueEncaissement {...p} module={module} devise={devise} coupure={coupure} />,
  };
}

export function DialogueEncaissement({ module, devise, coupure, fiche, chemin, utilisateur, onFermer, onFait }: Props) {
  // The settlement offered when the dialog opened: a later change of the record does not move it.
  const [reglement] = useState(() => reglementPropose(module, fiche));
  const [montant, setMontant] = useState(reglement && reglement.montantDefaut > 0 ? String(reglement.montantDefaut) : '');
  const [mode, setMode] = useState(reglement?.modes[0] ?? '');
  const [erreur, setErreur] = useState('');
  const [enCours, setEnCours] = useState(false);
  // The question asked about an amount far above what is due; a second submit confirms it.
  const [question, setQuestion] = useState('');
  const idMontant = useId();
  if (!reglement || !chemin.ecrireEnsemble) return null;

  async function encaisser() {
    const lu = lireNombreSaisi(montant);
    const somme = typeof lu === 'number' ? lu : NaN;
    const refus = erreurMontantReglement(reglement!, somme, devise);
    if (refus) return setErreur(refus);
    setErreur('');
    const doute = questionMontantDouteux({ libelle: 'Montant', montant: somme }, { libelle: 'Reste dû', montant: reglement!.montantDefaut }, devise);
    if (doute && !question) return setQuestion(doute);
    setEnCours(true);
    try {
      // A phone counts the money in the principal's evening, whatever its own clock says.
      const maintenant = chemin.maintenant?.() ?? new Date();
      const [ecrite] = await chemin.ecrireEnsemble!(
        ecrituresReglement(module, fiche, { montant: somme, mode, responsable: utilisateur, soiree: soireeDuMoment(maintenant, coupure), maintenant }),
      );
      onFait(ecrite, confirmationReglement(somme, mode, devise));
    } catch (err) {
      setErreur(`Encaissement impossible : ${texteErreur(err)}`);
    } finally {
      setEnCours(false);
    }
  }

  return (
    <Dialogue titre={reglement.libelle} onFermer={onFermer}>
      <form
        noValidate
        onSubmit={(e) => {
          e.preventDefault();
          void encaisser();
        }}
      >
        <div className="velmor-champ">
          <label htmlFor={idMontant}>{`Montant (${devise})`}</label>
          <ChampNombre
            commun={{ id: idMontant }}
            type="montant"
            placeholder=""
            valeur={montant}
            onChange={(t) => {
              setMontant(t);
              setQuestion('');
            }}
          />
        </div>
        <label className="velmor-champ">
          <span>Mode paiement</span>
          <select value={mode} onChange={(e) => setMode(e.target.value)}>
            {reglement.modes.map((m) => (
              <option key={m} value={m}>
                {m}
              </option>
            ))}
          </select>
        </label>
        <ErreurDialogue texte={erreur || question} />
        <ActionsDialogue onAnnuler={onFermer} valider={question ? "Confirmer l'encaissement" : reglement.libelle} enCours={enCours} />
      </form>
    </Dialogue>
  );
}
