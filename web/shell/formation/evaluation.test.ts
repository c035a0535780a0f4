import { beforeEach, describe, expect, it } from 'vitest';
import { catalogue } from '../../engine/catalogue';
import type { DefinitionModule } from '../../engine/modele';
import { db } from '../../store/base';
import { enregistrerFiche } from '../../store/fiches';
import { baseVide } from '../../test/store';
import { champsAVoir, documentAssocie } from '../aide/guide';
import { MESSAGE_INCOMPLET, referenceCertificat, referenceDiplome, type Reponses } from './evaluation';
import { questionsModule } from './questions';
import { compterEntrainement, enregistrerEvaluation, lireResultats } from './resultats';

const carte = catalogue[0];
const questions = questionsModule(carte);

/** Answers with the first `n` questions right and the others wrong. */
function reponses(n: number): Reponses {
  return Object.fromEntries(questions.map((q, i) => [q.id, i < n ? q.bonneIndex : (q.bonneIndex + 1) % 3]));
}

const horloge = (jour: string, ms = 1_700_000_001_234) => ({ aujourdhui: () => jour, maintenant: () => ms });

beforeEach(baseVide);

describe('questions', () => {
  it('are built from each register: its object, its first required field, its first document', () => {
    for (const m of catalogue) {
      const [q1, q2, q3] = questionsModule(m);
      expect(q1.options[q1.bonneIndex]).toBe(m.objetCentral);
      expect(q2.options[q2.bonneIndex]).toBe(m.champs.find((c) => c.obligatoire)!.libelle);
      expect(q3.options[q3.bonneIndex]).toBe(m.documents[0].nom);
      expect(q1.enonce).toBe(`Quel objet métier principal gère le module « ${m.nom} » ?`);
    }
  });

  it.each([
    ['no required field', { champs: carte.champs.map((c) => ({ ...c, obligatoire: false })) }, carte.champs[0].libelle, `Document ${carte.nom} A4`],
    ['no field at all', { champs: [] }, 'Référence', `Document ${carte.nom} A4`],
  ])('fall back for a module with %s and no document', (_cas, changement, q2, q3) => {
    const m: DefinitionModule = { ...carte, documents: [], ...changement };
    const [, b, c] = questionsModule(m);
    expect(b.options[b.bonneIndex]).toBe(q2);
    expect(c.options[c.bonneIndex]).toBe(q3);
    // The help topic falls back the same way.
    expect(documentAssocie(m)).toBe('Document A4');
    expect(champsAVoir(m)).toEqual(m.champs.slice(0, 4).map((x) => x.libelle));
  });
});

describe('an evaluation', () => {
  it.each([
    [0, 0, 'en_cours', 'Note obtenue : 0/20 (0/5). Le seuil requis est de 14/20 — relisez le guide et réessayez.'],
    [3, 12, 'en_cours', 'Note obtenue : 12/20 (3/5). Le seuil requis est de 14/20 — relisez le guide et réessayez.'],
    [4, 16, 'reussi', `Évaluation réussie pour « ${carte.nom} » : 16/20 (4/5 bonnes réponses). Certificat officiel débloqué !`],
    [5, 20, 'reussi', `Évaluation réussie pour « ${carte.nom} » : 20/20 (5/5 bonnes réponses). Certificat officiel débloqué !`],
  ])('with %i right answers gives %i/20, state %s and its message', async (bonnes, note, etat, message) => {
    const r = await enregistrerEvaluation('Awa', carte, reponses(bonnes), horloge('02/03/2026'));
    expect(r).toMatchObject({ ok: true, message });
    const stocke = (await lireResultats('Awa'))[carte.id];
    expect(stocke).toMatchObject({ id: `Awa::${carte.id}`, apprenant_id: 'Awa', module_id: carte.id, note, etat });
    expect(stocke.date_reussite).toBe(etat === 'reussi' ? '02/03/2026' : undefined);
  });

  it('is refused while a question is unanswered, and nothing is stored', async () => {
    const { q5: _, ...quatre } = reponses(5);
    expect(await enregistrerEvaluation('Awa', carte, quatre)).toEqual({ ok: false, message: MESSAGE_INCOMPLET });
    expect(await db.formation.count()).toBe(0);
  });

  it('keeps the best mark, the first pass dates and the first reference; namesakes share them', async () => {
    await enregistrerEvaluation('Awa', carte, reponses(2), horloge('01/03/2026', 1_700_000_004_321));
    const apresEchec = (await lireResultats('Awa'))[carte.id];
    expect(apresEchec).toMatchObject({ note: 8, etat: 'en_cours', reference: 'CERT-KPR-MODULE1-4321' });
    expect(apresEchec.date_reussite).toBeUndefined();

    await enregistrerEvaluation('Awa', carte, reponses(5), horloge('02/03/2026', 1_700_000_009_999));
    const r = await enregistrerEvaluation('Awa', carte, reponses(2), horloge('09/03/2026', 1_700_000_000_007));
    expect(r.message).toBe('Note obtenue : 8/20 (2/5). Le seuil requis est de 14/20 — relisez le guide et réessayez.');
    // Another account with the same full name reads the same result.
    expect((await lireResultats('Awa'))[carte.id]).toEqual({
      id: `Awa::${carte.id}`,
      apprenant_id: 'Awa',
      module_id: carte.id,
      etat: 'reussi',
      note: 20,
      date_reussite: '02/03/2026',
      date_delivrance: '02/03/2026',
      reference: 'CERT-KPR-MODULE1-4321',
    });
    expect(await lireResultats('Awa Bis')).toEqual({});
  });
});

it('references end with the last four digits of the time', () => {
  expect(referenceCertificat('module3', 1_733_000_000_042)).toBe('CERT-KPR-MODULE3-0042');
  expect(referenceDiplome(1_733_000_012_345)).toBe('DIPL-KPR-2345');
});

it('counts practice records per register, apart from real ones', async () => {
  await enregistrerFiche(carte.table, { id: 'vrai' }, 'awa');
  await enregistrerFiche(carte.table, { id: 'p1' }, 'awa', true);
  await enregistrerFiche(catalogue[2].table, { id: 'p2' }, 'kevin', true);
  expect(await compterEntrainement()).toEqual({ module1: 1, module2: 0, module3: 1, module4: 0, module5: 0 });
});
