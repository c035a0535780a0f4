// Money taken in later on a sheet (a tab paid back, a bill's rest): who pays and what is owed, the
// amount and payment mode, then every record it settles and their till entries written together.
import { useEffect, useId, useState } from 'react';
import type { DefinitionModule } from '../engine/modele';
import { formaterMontant, lireNombreSaisi } from '../engine/valeurs';
import type { ActionFiche, DialogueActionFiche } from '../registres/controles';
import { ChampNombre } from '../registres/ChampsFormulaire';
import { ADDITIONS, HABITUES } from '../rapports/soiree';
import { soireeDuMoment } from '../rapports/soirees';
import { texteErreur } from '../texte';
import { ActionsDialogue } from '../ui/ActionsDialogue';
import { Dialogue } from '../ui/Dialogue';
import { ErreurDialogue } from '../ui/ErreurDialogue';
import {
  confirmationReglement, ecrituresReglement, erreurMontantReglement, questionMontantDouteux, reglementPropose, situationReglement,
  type Reglement,
} from './reglements';
import './encaissement.css';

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
  // What is owed as read when the dialog opened: a later change refuses the write rather than move it.
  const [reglement, setReglement] = useState<Reglement | null>(null);
  const [montant, setMontant] = useState('');
  const [mode, setMode] = useState('');
  const [avance, setAvance] = useState(false);
  const [erreur, setErreur] = useState('');
  const [enCours, setEnCours] = useState(false);
  // The question asked about an amount far above what is due; a second submit confirms it.
  const [question, setQuestion] = useState('');
  const idMontant = useId();
  const libelle = reglementPropose(module, fiche)?.libelle;

  useEffect(() => {
    let actuel = true;
    Promise.all([chemin.lire(HABITUES.table), chemin.lire(ADDITIONS.table)]).then(
      ([habitues, additions]) => {
        if (!actuel) return;
        const r = situationReglement(module, fiche, { [HABITUES.table]: habitues, [ADDITIONS.table]: additions });
        if (!r) return setErreur('Rien à encaisser sur cette fiche.');
        setReglement(r);
        setMontant(r.du > 0 ? String(r.du) : '');
        setMode(r.modes[0] ?? '');
      },
      (e: unknown) => actuel && setErreur(`Lecture des ardoises impossible : ${texteErreur(e)}`),
    );
    return () => {
      actuel = false;
    };
    // Read once, when the dialog opens.
  }, []);

  if (!libelle || !chemin.ecrireEnsemble) return null;

  async function encaisser() {
    const r = reglement;
    if (!r) return;
    const lu = lireNombreSaisi(montant);
    const somme = typeof lu === 'number' ? lu : NaN;
    const refus = erreurMontantReglement(r, somme, avance, devise);
    if (refus) return setErreur(refus);
    setErreur('');
    const doute = questionMontantDouteux({ libelle: 'Montant', montant: somme }, { libelle: 'Reste dû', montant: r.du }, devise);
    if (doute && !question) return setQuestion(doute);
    setEnCours(true);
    try {
      // A phone counts the money in the principal's evening, whatever its own clock says.
      const maintenant = chemin.maintenant?.() ?? new Date();
      const ecrites = await chemin.ecrireEnsemble!(
        ecrituresReglement(r, { montant: somme, mode, avance, responsable: utilisateur, soiree: soireeDuMoment(maintenant, coupure), maintenant }),
      );
      onFait(ecrites.find((e) => e.id === r.fiche.id) ?? r.fiche, confirmationReglement(somme, mode, devise));
    } catch (err) {
      setErreur(`Encaissement impossible : ${texteErreur(err)}`);
    } finally {
      setEnCours(false);
    }
  }

  const m = (v: number) => formaterMontant(v, devise);
  const h = reglement?.habitue;
  return (
    <Dialogue titre={libelle} onFermer={onFermer}>
      <form
        noValidate
        onSubmit={(e) => {
          e.preventDefault();
          void encaisser();
        }}
      >
        {!reglement && !erreur && <p role="status">Lecture de ce qui est dû…</p>}
        {reglement && (
          <dl className="velmor-reglement-du">
            {h && (
              <>
                <dt>Habitué</dt>
                <dd>{h.nom}</dd>
                <dt>Ardoise due</dt>
                <dd>{m(h.solde)}</dd>
              </>
            )}
            {reglement.resteAddition !== undefined && (
              <>
                <dt>Reste de l'addition</dt>
                <dd>{m(reglement.resteAddition)}</dd>
              </>
            )}
          </dl>
        )}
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
            {(reglement?.modes ?? []).map((o) => (
              <option key={o} value={o}>
                {o}
              </option>
            ))}
          </select>
        </label>
        {h && (
          <label className="velmor-case velmor-reglement-avance">
            <input type="checkbox" checked={avance} onChange={(e) => setAvance(e.target.checked)} />
            <span>{`Avance : le surplus reste au crédit de ${h.nom}`}</span>
          </label>
        )}
        <ErreurDialogue texte={erreur || question} />
        <ActionsDialogue onAnnuler={onFermer} valider={question ? "Confirmer l'encaissement" : libelle} enCours={enCours} />
      </form>
    </Dialogue>
  );
}
