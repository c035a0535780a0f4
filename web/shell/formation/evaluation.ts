// Marking an evaluation and keeping a learner's best result per register. Pure: the store and the
// clock are the caller's.
import { APPLICATION } from '../../application';
import type { DefinitionModule } from '../../engine/modele';
import { NOMBRE_QUESTIONS, POINTS_PAR_QUESTION, SEUIL_REUSSITE, type Question } from './questions';

export interface ResultatFormation {
  id: string;
  apprenant_id: string;
  module_id: string;
  etat: 'reussi' | 'en_cours';
  note: number;
  date_reussite?: string;
  date_delivrance?: string;
  reference: string;
}

/** Chosen option per question id. */
export type Reponses = Readonly<Record<string, number>>;

export const MESSAGE_INCOMPLET = `Répondez à l'ensemble des ${NOMBRE_QUESTIONS} questions avant de valider votre évaluation.`;

const quatreDerniers = (ms: number) => String(Math.trunc(ms)).slice(-4).padStart(4, '0');

export function referenceCertificat(moduleId: string, ms: number): string {
  return `CERT-${APPLICATION.codeCourt}-${moduleId.toUpperCase()}-${quatreDerniers(ms)}`;
}

export function referenceDiplome(ms: number): string {
  return `DIPL-${APPLICATION.codeCourt}-${quatreDerniers(ms)}`;
}

export const idResultat = (apprenant: string, moduleId: string) => `${apprenant}::${moduleId}`;

export const estReussi = (note: number | undefined) => (note ?? 0) >= SEUIL_REUSSITE;

/** Right answers and mark, or null while a question is unanswered. */
export function corriger(questions: readonly Question[], reponses: Reponses): { bonnes: number; note: number } | null {
  if (questions.some((q) => reponses[q.id] === undefined)) return null;
  const bonnes = questions.filter((q) => reponses[q.id] === q.bonneIndex).length;
  return { bonnes, note: bonnes * POINTS_PAR_QUESTION };
}

/**
 * The record after an attempt: the best mark is kept, the pass and issue dates are fixed at the
 * first pass and the reference at the first attempt, so a worse later try never takes anything back.
 */
export function resultatApres(
  precedent: ResultatFormation | undefined,
  attempt: { apprenant: string; moduleId: string; note: number; aujourdhui: string; maintenantMs: number },
): ResultatFormation {
  const note = Math.max(precedent?.note ?? 0, attempt.note);
  const reussi = estReussi(note);
  const r: ResultatFormation = {
    id: idResultat(attempt.apprenant, attempt.moduleId),
    apprenant_id: attempt.apprenant,
    module_id: attempt.moduleId,
    etat: reussi ? 'reussi' : 'en_cours',
    note,
    reference: precedent?.reference || referenceCertificat(attempt.moduleId, attempt.maintenantMs),
  };
  const dateReussite = precedent?.date_reussite ?? (reussi ? attempt.aujourdhui : undefined);
  const dateDelivrance = precedent?.date_delivrance ?? (reussi ? attempt.aujourdhui : undefined);
  if (dateReussite) r.date_reussite = dateReussite;
  if (dateDelivrance) r.date_delivrance = dateDelivrance;
  return r;
}

/** Speaks of this attempt's mark, not of the best one. */
export function messageEvaluation(m: DefinitionModule, note: number, bonnes: number): string {
  if (estReussi(note)) {
    return `Évaluation réussie pour « ${m.nom} » : ${note}/20 (${bonnes}/${NOMBRE_QUESTIONS} bonnes réponses). Certificat officiel débloqué !`;
  }
  return `Note obtenue : ${note}/20 (${bonnes}/${NOMBRE_QUESTIONS}). Le seuil requis est de ${SEUIL_REUSSITE}/20 — relisez le guide et réessayez.`;
}
