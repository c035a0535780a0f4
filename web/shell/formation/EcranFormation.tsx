// The training screen: progress, one card per register with practice, quiz and certificate, and the
// diploma once every register is passed.
import { useEffect, useMemo, useState } from 'react';
import { APPLICATION } from '../../application';
import { catalogue, moduleParId } from '../../engine/catalogue';
import { aujourdhui } from '../../engine/valeurs';
import { texteErreur } from '../../texte';
import { Icone } from '../Icone';
import { Evaluation } from './Evaluation';
import { estReussi, referenceDiplome, type Reponses, type ResultatFormation } from './evaluation';
import { questionsModule, SEUIL_REUSSITE } from './questions';
import { compterEntrainement, enregistrerEvaluation, lireResultats } from './resultats';
import type { TitreFormation } from './titre';
import { VueTitre } from './VueTitre';
import './formation.css';

interface Props {
  apprenant: string;
  /** Practice mode on, then that register's screen. */
  onEntrainer: (moduleId: string) => void;
}

type Message = { texte: string; erreur: boolean } | null;

function badge(note: number | undefined): { texte: string; classe: string } {
  if (note === undefined) return { texte: 'À commencer', classe: '' };
  return estReussi(note) ? { texte: 'Réussi', classe: 'reussi' } : { texte: 'À reprendre', classe: 'a-reprendre' };
}

export function EcranFormation({ apprenant, onEntrainer }: Props) {
  const [resultats, setResultats] = useState<Record<string, ResultatFormation>>({});
  const [entrainement, setEntrainement] = useState<Record<string, number>>({});
  const [message, setMessage] = useState<Message>(null);
  const [quiz, setQuiz] = useState<{ moduleId: string; reponses: Reponses } | null>(null);
  const [enCours, setEnCours] = useState(false);
  const [titre, setTitre] = useState<TitreFormation | null>(null);

  useEffect(() => {
    let actif = true;
    setResultats({});
    Promise.all([lireResultats(apprenant), compterEntrainement()]).then(
      ([r, e]) => {
        if (!actif) return;
        setResultats(r);
        setEntrainement(e);
      },
      (e: unknown) => actif && setMessage({ texte: `Lecture des résultats impossible : ${texteErreur(e)}`, erreur: true }),
    );
    return () => {
      actif = false;
    };
  }, [apprenant]);

  const reussis = catalogue.filter((m) => estReussi(resultats[m.id]?.note)).length;
  const moduleQuiz = quiz ? moduleParId(quiz.moduleId) : undefined;
  const questions = useMemo(() => (moduleQuiz ? questionsModule(moduleQuiz) : []), [moduleQuiz]);

  async function corriger() {
    if (!quiz || !moduleQuiz) return;
    setEnCours(true);
    try {
      const r = await enregistrerEvaluation(apprenant, moduleQuiz, quiz.reponses);
      setMessage({ texte: r.message, erreur: !r.ok });
      if (r.ok) {
        setResultats((avant) => ({ ...avant, [moduleQuiz.id]: r.resultat }));
        setQuiz(null);
      }
    } catch (e) {
      setMessage({ texte: `Enregistrement de l'évaluation impossible : ${texteErreur(e)}`, erreur: true });
    } finally {
      setEnCours(false);
    }
  }

  function ouvrirCertificat(moduleId: string) {
    const m = moduleParId(moduleId);
    const r = resultats[moduleId];
    if (!m || !r) return;
    const jour = aujourdhui();
    setTitre({
      typeTitre: 'certificat',
      apprenant,
      moduleNom: m.nom,
      note: r.note,
      dateReussite: r.date_reussite ?? jour,
      dateDelivrance: r.date_delivrance ?? jour,
      reference: r.reference,
    });
  }

  function ouvrirDiplome() {
    const jour = aujourdhui();
    setTitre({ typeTitre: 'diplome', apprenant, dateReussite: jour, dateDelivrance: jour, reference: referenceDiplome(Date.now()) });
  }

  return (
    <section className="velmor-formation">
      <h1 className="velmor-titre-ecran">{`Formation officielle — ${APPLICATION.nom}`}</h1>
      <p className="velmor-contexte">
        {`Apprenant : ${apprenant} · Progression : ${reussis} module(s) réussi(s) sur ${catalogue.length} (seuil de réussite : ${SEUIL_REUSSITE}/20).`}
      </p>

      {message && (
        <div className={`velmor-carte velmor-message ${message.erreur ? 'erreur' : ''}`} role={message.erreur ? 'alert' : 'status'}>
          <span>{message.texte}</span>
          <button type="button" className="velmor-bouton discret" onClick={() => setMessage(null)}>
            Fermer
          </button>
        </div>
      )}

      {quiz && moduleQuiz && (
        <Evaluation
          module={moduleQuiz}
          questions={questions}
          reponses={quiz.reponses}
          enCours={enCours}
          onRepondre={(id, i) => setQuiz({ ...quiz, reponses: { ...quiz.reponses, [id]: i } })}
          onAnnuler={() => setQuiz(null)}
          onCorriger={() => void corriger()}
        />
      )}

      <div className="velmor-cartes-formation">
        {catalogue.map((m) => {
          const note = resultats[m.id]?.note;
          const b = badge(note);
          return (
            <article key={m.id} className="velmor-carte velmor-carte-formation" aria-label={m.nom}>
              <div className="velmor-formation-tete">
                <h2>
                  <Icone nom={m.icone} /> {m.nom}
                </h2>
                <span className={`velmor-badge velmor-badge-formation ${b.classe}`}>{b.texte}</span>
              </div>
              <p className="velmor-contexte">
                {`Exercice guidé sur « ${m.objetCentral} » · Fiches d'entraînement créées : ${entrainement[m.id] ?? 0} · Note : ${note === undefined ? 'À évaluer' : `${note}/20`}`}
              </p>
              <div className="velmor-actions">
                <button type="button" className="velmor-bouton primaire" onClick={() => onEntrainer(m.id)}>
                  S'entraîner en mode formation
                </button>
                <button
                  type="button"
                  className="velmor-bouton"
                  onClick={() => {
                    setMessage(null);
                    setQuiz({ moduleId: m.id, reponses: {} });
                  }}
                >
                  Passer l'évaluation (/20)
                </button>
                {estReussi(note) && (
                  <button type="button" className="velmor-bouton" onClick={() => ouvrirCertificat(m.id)}>
                    Certificat officiel
                  </button>
                )}
              </div>
            </article>
          );
        })}
      </div>

      {reussis === catalogue.length && (
        <div className="velmor-carte velmor-carte-diplome">
          <h2>Diplôme officiel VELMOR de fin de formation acquis</h2>
          <p>{`Tous les ${catalogue.length} modules ont atteint le seuil de ${SEUIL_REUSSITE}/20.`}</p>
          <button type="button" className="velmor-bouton primaire" onClick={ouvrirDiplome}>
            Ouvrir le diplôme officiel VELMOR
          </button>
        </div>
      )}

      {titre && (
        <VueTitre titre={titre} onFermer={() => setTitre(null)} onMessage={(texte, ok) => setMessage({ texte, erreur: !ok })} />
      )}
    </section>
  );
}
