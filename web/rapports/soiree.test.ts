import { describe, expect, it } from 'vitest';
import type { Valeurs } from '../engine/modele';
import type { EntreeJournal } from '../store/base';
import { definitionRapportPdf } from '../documents/pagePdf';
import { structureParDefaut } from '../profile/structure';
import { clotureCaisse, descriptionCloture, nomFichierCloture } from './cloture';
import { controlesRegistre, messagePlafond } from '../encaissement/controles';
import {
  ADDITIONS,
  ACHATS,
  ARTICLES,
  articlesEnAlerte,
  CAISSE,
  chiffresAccueil,
  depassePlafond,
  encaissementsDuSoir,
  habitueAuDelaDuPlafond,
  HABITUES,
  habituesAvecArdoises,
  type Registres,
} from './soiree';

const JOUR = '29/11/2026';
const VEILLE = '28/11/2026';
const MAINTENANT = new Date(2026, 10, 29, 23, 30);

const addition = (v: Valeurs): Valeurs => ({ id: `a${Math.random()}`, date_vente: JOUR, reste_a_payer: 0, quantite: 1, ...v });

// One evening: cash, mobile money with a rest on the tab, a bill wholly on a regular's tab, a
// cancelled bill, a practice bill, change given, an older bill that kept the tab as its mode with a
// part paid, a bill still in service; the evening before, one bill paid in full and one whose rest
// was settled tonight; tonight a regular paid back part of his tab.
const FIXTURE: Registres = {
  [ADDITIONS.table]: [
    addition({ numero_ticket: 'T1', quantite: 3, prix_unitaire: 4500, mode_reglement: 'Espèces', montant_verse: 13500, statut: 'Payé' }),
    addition({ numero_ticket: 'T2', quantite: 2, prix_unitaire: 6000, mode_reglement: 'MTN Mobile Money', montant_verse: 7000, reste_a_payer: 5000, statut: 'Ardoise' }),
    addition({ numero_ticket: 'T3', client_nom: 'Marie-Claire Eboué', prix_unitaire: 6000, mode_reglement: 'Ardoise habitué', montant_verse: 0, reste_a_payer: 6000, statut: 'Ardoise' }),
    addition({ numero_ticket: 'T4', prix_unitaire: 9000, mode_reglement: 'Espèces', montant_verse: 9000, reste_a_payer: 0, statut: 'Annulé' }),
    addition({ numero_ticket: 'T5', prix_unitaire: 50000, mode_reglement: 'Espèces', montant_verse: 50000, statut: 'Payé', est_formation: true }),
    addition({ numero_ticket: 'T6', date_vente: VEILLE, prix_unitaire: 12000, mode_reglement: 'Airtel Money', montant_verse: 12000, statut: 'Payé' }),
    addition({ numero_ticket: 'T6B', date_vente: VEILLE, prix_unitaire: 10000, mode_reglement: 'Espèces', montant_verse: 10000, statut: 'Payé' }),
    addition({ numero_ticket: 'T7', prix_unitaire: 7500, mode_reglement: 'Espèces', montant_verse: 10000, statut: 'Payé' }),
    addition({ numero_ticket: 'T8', prix_unitaire: 5000, mode_reglement: 'Ardoise habitué', montant_verse: 2000, reste_a_payer: 3000, statut: 'Ardoise' }),
    addition({ numero_ticket: 'T9', prix_unitaire: 4000, mode_reglement: 'Espèces', montant_verse: 0, reste_a_payer: 4000, statut: 'En service' }),
  ],
  [HABITUES.table]: [
    // Opening balances typed on the records; Marie-Claire's tab bill T3 (6 000) adds to hers.
    { id: 'h1', nom_complet: 'Tonton Bébert', plafond_ardoise: 25000, montant_attendu: 25000, montant_verse: 0 },
    { id: 'h2', nom_complet: 'Marie-Claire Eboué', plafond_ardoise: 25000, montant_attendu: 20001, montant_verse: 1000 },
    { id: 'h3', nom_complet: 'Stagiaire', plafond_ardoise: 1000, montant_attendu: 90000, montant_verse: 0, est_formation: true },
  ],
  [ARTICLES.table]: [
    { id: 'p1', code_produit: 'A1', designation: 'Bière', quantite_stock: 4, seuil_alerte: 6, statut: 'Disponible' },
    { id: 'p2', code_produit: 'A2', designation: 'Poulet', quantite_stock: 20, seuil_alerte: 4, statut: 'Stock bas' },
    { id: 'p3', code_produit: 'A3', designation: 'Poisson', quantite_stock: 20, seuil_alerte: 4, statut: 'Disponible' },
    { id: 'p4', code_produit: 'A4', designation: 'Exercice', quantite_stock: 0, seuil_alerte: 9, est_formation: true },
  ],
  [CAISSE.table]: [
    { id: 'c1', reference_mvt: 'C1', date_mvt: JOUR, type_mouvement: 'Entrée', designation: 'Recette', montant_mvt: 20500 },
    { id: 'c2', reference_mvt: 'C2', date_mvt: JOUR, type_mouvement: 'Paie équipe', designation: 'Per diem', montant_mvt: 8000 },
    { id: 'c3', reference_mvt: 'C3', date_mvt: VEILLE, type_mouvement: 'Sortie', designation: 'Glace', montant_mvt: 3000 },
    { id: 'c4', reference_mvt: 'REG-HAB-1', date_mvt: JOUR, type_mouvement: 'Entrée', designation: 'Règlement ardoise', mode_paiement: 'Espèces', montant_mvt: 5000 },
    { id: 'c5', reference_mvt: 'REG-T6B/0012', date_mvt: JOUR, type_mouvement: 'Entrée', designation: 'Reste T6B', mode_paiement: 'Wave', montant_mvt: 4000 },
  ],
};

const entree = (horodatage: string, action: string, cible: string, details: string, utilisateur = 'awa'): EntreeJournal => ({
  id: horodatage,
  horodatage,
  utilisateur,
  action,
  cible,
  details,
  hash_precedent: '',
  hash_courant: '',
});
// Local instants, so that the day matches wherever the tests run.
const local = (h: number, min: number, jour = 29) => new Date(2026, 10, jour, h, min).toISOString();
const JOURNAL = [
  entree(local(22, 10), 'SUPPRESSION_GROUPEE', ADDITIONS.table, 'nb=2', 'gerante'),
  entree(local(21, 5), 'CREATION', `${ADDITIONS.table}:x`, 'version=1'),
  entree(local(23, 40), 'SYNC_TOMBSTONES', 'sync_locale', 'nb=1'),
  entree(local(20, 0, 28), 'SUPPRESSION_GROUPEE', HABITUES.table, 'nb=5'),
];

describe('figures of the evening', () => {
  const soir = chiffresAccueil(FIXTURE, MAINTENANT);
  const modes = Object.fromEntries(soir.encaissements.parMode.map((l) => [l.mode, l.montant]));
  const vide = encaissementsDuSoir(FIXTURE, '30/11/2026');

  it.each([
    ['total of the evening: bills at most their total, settlements tonight', soir.encaissements.total, 39000],
    ['cash: two bills (change given left out) and a tab paid back', modes['Espèces'], 26000],
    ['payments in cash', soir.encaissements.parMode.find((l) => l.mode === 'Espèces')?.nombre, 3],
    ['mobile money, the part paid of a bill on tab', modes['MTN Mobile Money'], 7000],
    ["an older bill's rest paid tonight", modes['Wave'], 4000],
    ['the tab is no payment mode', modes['Ardoise habitué'], undefined],
    ['a part paid of a bill that kept the tab as its mode', modes['Non précisé'], 2000],
    ['unused mode still listed', modes['Orange Money'], 0],
    ['payments of the evening', soir.encaissements.nombrePaiements, 6],
    ['change given', soir.encaissements.monnaie, 2500],
    ["the evening's unpaid rest", soir.encaissements.reste, 18000],
    ['bills of the evening', soir.encaissements.nombreAdditions, 6],
    ['cancelled bills', soir.encaissements.nombreAnnulees, 1],
    ['outstanding tabs (practice regular ignored)', soir.ardoises.total, 50001],
    ['regulars past the ceiling', soir.ardoises.auDelaPlafond, 1],
    ['stock alerts (status or threshold)', soir.alertesStock, 2],
    ['chart: tonight', soir.quatorzeJours[13].montant, 39000],
    ['chart: the evening before keeps what came in then', soir.quatorzeJours[12].montant, 18000],
    ['chart: fourteen days', soir.quatorzeJours.length, 14],
    ['an evening with no bills: total', vide.total, 0],
    ['an evening with no bills: rest', vide.reste + vide.nombreAdditions + vide.nombreAnnulees, 0],
    ['an evening with no bills: every mode listed', vide.parMode.length, 5],
  ])('%s', (_nom, obtenu, attendu) => expect(obtenu).toBe(attendu));

  it('reads stock alerts on the stock that follows sales and deliveries, practice records left out', () => {
    const compte = '2026-12-01T10:00:00.000Z';
    const soir = '2026-12-01T20:00:00.000Z';
    const r: Registres = {
      [ARTICLES.table]: [
        { id: 'p1', code_produit: 'A1', quantite_stock: 10, seuil_alerte: 4, statut: 'Disponible', compte_le: compte },
        { id: 'p2', code_produit: 'A2', quantite_stock: 3, seuil_alerte: 4, statut: 'Disponible', compte_le: compte },
      ],
      [ADDITIONS.table]: [
        { code_produit: 'A1', quantite: 6, statut: 'Payé', cree_le: soir },
        { code_produit: 'A2', quantite: 9, statut: 'Payé', cree_le: soir, est_formation: true },
      ],
      [ACHATS.table]: [{ code_produit: 'A2', type_appro: 'Poissons & Viandes', quantite: 5, statut: 'Réceptionné', cree_le: soir }],
    };
    expect(articlesEnAlerte(r).map((f) => [f.code_produit, f.quantite_stock])).toEqual([['A1', 4]]);
    expect(chiffresAccueil(r, MAINTENANT).alertesStock).toBe(1);
  });

  it('dates the chart from the oldest day to today', () => {
    expect([soir.quatorzeJours[0].jour, soir.quatorzeJours[13].jour]).toEqual(['16/11/2026', JOUR]);
  });
});

describe('ceiling of a tab', () => {
  it.each([
    ['at the ceiling', { plafond_ardoise: 25000, reste_a_payer: 25000 }, false],
    ['one franc above', { plafond_ardoise: 25000, reste_a_payer: 25001 }, true],
    ['no ceiling typed in', { plafond_ardoise: '', reste_a_payer: 25001 }, false],
    ['a ceiling of zero with a debt', { plafond_ardoise: 0, reste_a_payer: 1 }, true],
  ])('%s', (_nom, habitue, attendu) => expect(depassePlafond(habitue)).toBe(attendu));

  it.each([
    ['tab bill, name folded (case, accents, spaces)', { mode_reglement: 'Ardoise habitué', client_nom: '  marie-claire   EBOUE ' }, 'h2'],
    ['tab bill for a regular at the ceiling', { mode_reglement: 'Ardoise habitué', client_nom: 'Tonton Bebert' }, undefined],
    ['cash bill for a regular past the ceiling', { mode_reglement: 'Espèces', client_nom: 'Marie-Claire Eboué' }, undefined],
    ['part paid in cash, the rest on the tab', { mode_reglement: 'Espèces', statut: 'Ardoise', client_nom: 'Marie-Claire Eboué' }, 'h2'],
    ['tab bill for a practice regular', { mode_reglement: 'Ardoise habitué', client_nom: 'Stagiaire' }, undefined],
    ['tab bill for nobody known', { mode_reglement: 'Ardoise habitué', client_nom: 'Inconnu' }, undefined],
  ])('%s', (_nom, bill, attendu) => expect(habitueAuDelaDuPlafond(bill, FIXTURE)?.id).toBe(attendu));

  it('badges regulars only, and warns after a tab bill without blocking it', async () => {
    const [h1, h2] = habituesAvecArdoises(FIXTURE);
    expect(controlesRegistre(HABITUES, 'FCFA')?.marques?.(h2)).toEqual(['Plafond dépassé']);
    expect(controlesRegistre(HABITUES, 'FCFA')?.marques?.(h1)).toEqual([]);
    expect(controlesRegistre(ARTICLES, 'FCFA')).toBeUndefined();
    const verifier = controlesRegistre(ADDITIONS, 'FCFA')!.avertissementApresEnregistrement!;
    const lire = async (t: string) => [...(FIXTURE[t] ?? [])];
    const bill = { mode_reglement: 'Ardoise habitué', client_nom: 'marie-claire eboue' };
    expect(await verifier(bill, lire)).toBe(messagePlafond('Marie-Claire Eboué', 25001, 25000, 'FCFA'));
    expect(await verifier({ ...bill, mode_reglement: 'Wave' }, lire)).toBeUndefined();
  });
});

describe('close of the evening', () => {
  const c = clotureCaisse(FIXTURE, JOURNAL, JOUR);

  it('gathers the day', () => {
    expect(c.nouvellesArdoises.map((a) => [a.addition.numero_ticket, a.parts.ardoise])).toEqual([['T2', 5000], ['T3', 6000], ['T8', 3000]]);
    expect(c.enService.map((a) => a.addition.numero_ticket)).toEqual(['T9']);
    expect(c.encaissements.reglements.map((f) => f.id)).toEqual(['c4', 'c5']);
    expect([c.caisse.entrees, c.caisse.sorties, c.caisse.net]).toEqual([29500, 8000, 21500]);
    expect(c.alertesStock.map((f) => f.code_produit)).toEqual(['A1', 'A2']);
    expect(c.suppressions).toEqual([
      { horodatage: local(22, 10), utilisateur: 'gerante', registre: ADDITIONS.nom, nombre: 2 },
      { horodatage: local(23, 40), utilisateur: 'awa', registre: 'Synchronisation', nombre: 1 },
    ]);
  });

  it('lays out every section under the letterhead, with the signature block', () => {
    const d = descriptionCloture(c, structureParDefaut());
    const sections = Object.fromEntries(d.sections.map((s) => [s.titre, s]));
    expect(d.titre).toBe(`Clôture du soir — ${JOUR}`);
    expect(sections['Encaissements par mode de paiement'].ligneTotaux).toEqual(['TOTAL ENCAISSÉ', '6', '39\u00A0000 FCFA']);
    expect(sections['Nouvelles ardoises du jour'].lignes[0]).toEqual(['T2', '', '7\u00A0000 FCFA (MTN Mobile Money)', '5\u00A0000 FCFA']);
    expect(sections['Nouvelles ardoises du jour'].ligneTotaux?.[3]).toBe('14\u00A0000 FCFA');
    expect(sections['Additions encore en service'].ligneTotaux).toEqual(['TOTAL (1)', '', '', '4\u00A0000 FCFA']);
    expect(sections['Règlements encaissés (ardoises et restes)'].ligneTotaux?.[0]).toBe('TOTAL (2)');
    expect(sections['Suppressions du jour (journal d’audit)'].lignes[0]).toEqual(['22:10', 'gerante', ADDITIONS.nom, '2']);
    // Till entries and the expense typed without a mode sit under "Non précisé", beside the takings.
    expect(sections['Caisse par mode de paiement'].ligneTotaux).toEqual(['SOLDE NET', '59\u00A0500 FCFA', '8\u00A0000 FCFA', '0 FCFA', '51\u00A0500 FCFA']);
    expect(nomFichierCloture(JOUR)).toBe('cloture-soir-2026-11-29.pdf');

    const sansRien = descriptionCloture(clotureCaisse({}, [], '30/11/2026'), structureParDefaut());
    const texte = JSON.stringify(definitionRapportPdf(sansRien));
    for (const t of ['Aucune nouvelle ardoise ce jour.', 'Aucun mouvement de caisse ce jour.', 'Aucune suppression enregistrée ce jour.', 'Signature et cachet'])
      expect(texte).toContain(t);
  });
});
