import { describe, expect, it, vi, afterEach } from 'vitest';
import { catalogue, moduleParId, moduleParTable, referenceAffichage } from './catalogue';
import { calculerChamps, calculerIndicateurs, champStatut, estMonetaire, valeursParDefaut, type DefinitionChamp, type Valeurs } from './modele';
import { estArgentFormulaire } from './formulaire';
import { estArgentTelephone } from './liste';
import { appliquerDerives } from './derives';

/** The samples as the screens show them: computed, and derived from the other registers' samples. */
const avecCalculs = (id: string) => {
  const m = moduleParId(id)!;
  const sources = Object.fromEntries(catalogue.map((x) => [x.table, x.exemples]));
  return appliquerDerives(m, m.exemples.map((e) => calculerChamps(m, e)), sources);
};

describe('catalogue', () => {
  afterEach(() => vi.useRealTimers());

  it('reads the expected indicators with exactly the sixteen samples', () => {
    const attendus: Record<string, number[]> = {
      module1: [342000, 0, 4, 4],
      module2: [37500, 5000, 2, 3],
      module3: [150000, 5000, 1, 3],
      module4: [248500, 0, 1, 3],
      module5: [245000, 53000, 192000, 2],
    };
    expect(catalogue.map((m) => m.id)).toEqual(Object.keys(attendus));
    expect(catalogue.reduce((n, m) => n + m.exemples.length, 0)).toBe(16);
    for (const m of catalogue) expect(calculerIndicateurs(m, avecCalculs(m.id)), m.id).toEqual(attendus[m.id]);
  });

  it('computes the sample fields', () => {
    const col = (id: string, cle: string) => avecCalculs(id).map((f) => f[cle]);
    expect(col('module1', 'valeur_stock')).toEqual([99000, 84000, 63000, 96000]);
    expect(col('module2', 'montant_total')).toEqual([13500, 12000, 12000]);
    expect(col('module2', 'reste_a_payer')).toEqual([0, 5000, 0]);
    expect(col('module3', 'reste_a_payer')).toEqual([0, 5000, 0]);
    expect(col('module4', 'montant_total')).toEqual([156000, 60000, 32500]);
    expect(col('module4', 'reste_a_payer')).toEqual([0, 0, 0]);
  });

  it('applies the indicator exclusions and edge rules', () => {
    const m2 = moduleParId('module2')!;
    const annule = calculerChamps(m2, { quantite: 2, prix_unitaire: 1000, montant_verse: 0, statut: 'Annulé' });
    expect(calculerIndicateurs(m2, [annule])).toEqual([0, 0, 0, 1]);
    const m1 = moduleParId('module1')!;
    expect(calculerIndicateurs(m1, [{ quantite_stock: '', seuil_alerte: '' }])[1]).toBe(1);
    // overpaying never yields a negative remainder
    expect(calculerChamps(m2, { quantite: 1, prix_unitaire: 500, montant_verse: 900 }).reste_a_payer).toBe(0);
    const m5 = moduleParId('module5')!;
    const ops: Valeurs[] = [
      { type_mouvement: 'Paie équipe', montant_mvt: 10 },
      { type_mouvement: 'Animation / Soirée', montant_mvt: 5 },
      { type_mouvement: 'Entrée', montant_mvt: 100, statut: 'Annulée' },
    ];
    expect(calculerIndicateurs(m5, ops).slice(0, 3)).toEqual([0, 15, -15]);
  });

  it('builds defaults, automatic codes and look-ups', () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2026, 10, 20, 12, 0, 0, 0));
    const ms = Date.now() % 10000;
    const v = valeursParDefaut(moduleParId('module2')!);
    expect(v.numero_ticket).toBe(`TAB-2026-${String(ms).padStart(4, '0')}`);
    expect(v.date_vente).toBe('20/11/2026');
    expect(v.numero_table).toBe('Table 1 — Terrasse');
    expect(v.statut).toBe('Payé');
    expect(v.client_nom).toBe('');
    // Who is signed in served the bill and made the till's movement.
    expect(valeursParDefaut(moduleParId('module2')!, 'Grâce').serveuse).toBe('Grâce');
    expect(valeursParDefaut(moduleParId('module5')!, 'Grâce').responsable).toBe('Grâce');
    expect(moduleParTable('caisse_maquis')?.id).toBe('module5');
    expect(champStatut(moduleParId('module3')!)?.cle).toBe('statut');
    for (const m of catalogue) for (const c of m.champs) if (c.type === 'calcule') expect(estMonetaire(c)).toBe(true);
  });

  it('picks the display reference in key order', () => {
    const refs = catalogue.map((m) => referenceAffichage(calculerChamps(m, m.exemples[0])));
    expect(refs).toEqual([
      'Poisson braisé entier + plantain', 'KPR-ART-001', 'Tonton Bébert',
      '15 casiers bières assorties + 5 casiers sucreries', 'Recette globale service samedi soir (bar + braise)',
    ]);
    expect(referenceAffichage({ id: 'x-1', designation: '   ' })).toBe('x-1');
  });
});

// Each use has its own key words: merging the lists would change amounts, labels or phone totals.
describe('money words per use', () => {
  const calcule = (cle: string): DefinitionChamp => ({ cle, libelle: cle, type: 'calcule', obligatoire: false, court: true });
  it.each([
    // key, money-like, form label with currency, phone table money column
    ['valeur_stock', true, false, false],
    ['recette_jour', true, false, false],
    ['reste_a_payer', true, true, false],
    ['montant_verse', true, true, true],
    ['solde_client', false, true, true],
    ['montant_attendu', true, true, true],
    ['part_patron', false, true, true],
    ['total_moyenne', true, false, false],
    ['total_pct', true, false, false],
    ['total_pourcent', true, false, true],
    ['Montant_total', true, true, true],
    ['MONTANT', false, false, false],
    ['quantite', false, false, false],
  ])('calcule %j: money-like %s, form %s, phone %s', (cle, monetaire, formulaire, telephone) => {
    const c = calcule(cle);
    expect([estMonetaire(c), estArgentFormulaire(c), estArgentTelephone(c)]).toEqual([monetaire, formulaire, telephone]);
  });

  it('counts every montant field as money, whatever its key', () => {
    const c: DefinitionChamp = { cle: 'x', libelle: 'x', type: 'montant', obligatoire: true, court: true };
    expect([estMonetaire(c), estArgentFormulaire(c), estArgentTelephone(c)]).toEqual([true, true, true]);
    expect(estMonetaire({ ...c, type: 'entier', cle: 'montant' })).toBe(false);
  });
});
