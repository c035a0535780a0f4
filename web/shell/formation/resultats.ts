// Training results in the store: read a learner's, record an evaluation, count practice records.
import { catalogue } from '../../engine/catalogue';
import type { DefinitionModule } from '../../engine/modele';
import { aujourdhui } from '../../engine/valeurs';
import { db } from '../../store/base';
import { corriger, idResultat, MESSAGE_INCOMPLET, messageEvaluation, resultatApres, type Reponses, type ResultatFormation } from './evaluation';
import { questionsModule } from './questions';

/** A learner's results by module id; learners are known by full name, so namesakes share them. */
export async function lireResultats(apprenant: string): Promise<Record<string, ResultatFormation>> {
  const lignes = (await db.formation.where('apprenant_id').equals(apprenant).toArray()) as unknown as ResultatFormation[];
  return Object.fromEntries(lignes.map((r) => [r.module_id, r]));
}

export type IssueEvaluation = { ok: false; message: string } | { ok: true; message: string; resultat: ResultatFormation };

export async function enregistrerEvaluation(
  apprenant: string,
  module: DefinitionModule,
  reponses: Reponses,
  horloge: { aujourdhui: () => string; maintenant: () => number } = { aujourdhui, maintenant: Date.now },
): Promise<IssueEvaluation> {
  const correction = corriger(questionsModule(module), reponses);
  if (!correction) return { ok: false, message: MESSAGE_INCOMPLET };
  // Read and write in one transaction so two quick submissions never lose the better mark.
  const resultat = await db.transaction('rw', db.formation, async () => {
    const precedent = (await db.formation.get(idResultat(apprenant, module.id))) as unknown as ResultatFormation | undefined;
    const r = resultatApres(precedent, {
      apprenant,
      moduleId: module.id,
      note: correction.note,
      aujourdhui: horloge.aujourdhui(),
      maintenantMs: horloge.maintenant(),
    });
    await db.formation.put({ ...r });
    return r;
  });
  return { ok: true, message: messageEvaluation(module, correction.note, correction.bonnes), resultat };
}

/** Practice records per module id, whoever typed them. */
export async function compterEntrainement(): Promise<Record<string, number>> {
  const tables = await Promise.all(catalogue.map((m) => db.module(m.table).toArray()));
  return Object.fromEntries(catalogue.map((m, i) => [m.id, tables[i].filter((f) => f.est_formation === true).length]));
}
