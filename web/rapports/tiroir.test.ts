import { describe, expect, it } from 'vitest';
import type { Valeurs } from '../engine/modele';
import { minutesFinSoiree } from '../engine/soirees';
import { structureParDefaut } from '../profile/structure';
import { clotureCaisse, descriptionCloture } from './cloture';
import { lignesRemise, remisesDuSoir } from './remises';
import { ACHATS, ADDITIONS, CAISSE, HABITUES, type Registres } from './soiree';
import { tiroirDuSoir } from './tiroir';

const SOIR = '13/12/2026';
const SIX = minutesFinSoiree('06:00');
const local = (jour: number, h: number, min: number) => new Date(2026, 11, jour, h, min).toISOString();

let n = 0;
const addition = (serveuse: string, prix: number, mode: string, verse: number, statut = 'Payé', v: Valeurs = {}): Valeurs => ({
  id: `a${++n}`, numero_ticket: `T${n}`, date_vente: SOIR, serveuse, quantite: 1, prix_unitaire: prix,
  mode_reglement: mode, montant_verse: verse, statut, ...v,
});
const caisse = (v: Valeurs): Valeurs => ({ id: `c${++n}`, date_mvt: SOIR, statut: 'Validé', ...v });
const achat = (v: Valeurs): Valeurs => ({ id: `p${++n}`, reference_appro: `APP-${n}`, date_appro: SOIR, quantite: 1, ...v });

// One evening over two waitresses: twelve bills taken (and one cancelled), two tabs, a regular
// paying back 2 000, a bill whose rest was paid later, a bill made after midnight; a 20 000 float
// and a 2 000 expense on the till; a crate delivery paid cash, a market purchase unpaid, an older
// delivery paid tonight in Wave, a purchase typed before purchases said how they were paid.
const SOIREE: Registres = {
  [ADDITIONS.table]: [
    addition('Grâce', 2000, 'Espèces', 2000),
    addition('Grâce', 1500, 'Espèces', 2000), // 500 given back
    addition('Grâce', 3000, 'MTN Mobile Money', 3000),
    addition('Grâce', 2800, 'Ardoise habitué', 0, 'Ardoise', { client_nom: 'Tonton Bébert' }),
    addition('Grâce', 2500, 'Wave', 2500),
    addition('Grâce', 1200, 'Espèces', 1200, 'Payé', { date_vente: '14/12/2026', cree_le: local(14, 0, 20) }),
    addition('Prisca', 1500, 'Ardoise habitué', 0, 'Ardoise', { client_nom: 'Maman Poto-Poto' }),
    addition('Prisca', 2000, 'Espèces', 2000),
    addition('Prisca', 3000, 'Orange Money', 3000),
    // 1 000 paid at the table, the rest (3 000) paid later the same evening.
    addition('Prisca', 4000, 'Espèces', 4000, 'Payé', { numero_ticket: 'T-RESTE' }),
    addition('Prisca', 1000, 'Airtel Money', 1000),
    addition('Prisca', 1000, 'Espèces', 0, 'En service'),
    addition('Prisca', 2000, 'Espèces', 2000, 'Annulé'),
    // The evening before: never in tonight's figures.
    addition('Grâce', 9000, 'Espèces', 9000, 'Payé', { date_vente: '12/12/2026' }),
  ],
  [HABITUES.table]: [],
  [CAISSE.table]: [
    caisse({ reference_mvt: 'REG-CLI-1/2300', type_mouvement: 'Entrée', designation: 'Règlement ardoise Tonton Bébert', responsable: 'grace', mode_paiement: 'Espèces', montant_mvt: 2000 }),
    caisse({ reference_mvt: 'REG-T-RESTE/2330', type_mouvement: 'Entrée', designation: "Reste de l'addition T-RESTE", responsable: 'Prisca', mode_paiement: 'Espèces', montant_mvt: 3000 }),
    caisse({ reference_mvt: 'CAI-1', type_mouvement: 'Entrée', designation: 'Fond de caisse', mode_paiement: 'Espèces', montant_mvt: 20000 }),
    caisse({ reference_mvt: 'CAI-2', type_mouvement: 'Sortie', designation: 'Glace', mode_paiement: 'Espèces', montant_mvt: 2000 }),
    caisse({ reference_mvt: 'CAI-3', type_mouvement: 'Sortie', designation: 'Glace de la veille', mode_paiement: 'Espèces', montant_mvt: 7000, date_mvt: '12/12/2026' }),
  ],
  [ACHATS.table]: [
    achat({ fournisseur: 'Dépôt brasserie', quantite: 2, prix_unitaire: 9600, montant_verse: 19200, mode_paiement: 'Espèces', date_paiement: SOIR }),
    achat({ reference_appro: 'APP-MARCHE', fournisseur: 'Marché Total', prix_unitaire: 15000, montant_verse: 0, mode_paiement: 'Espèces', date_paiement: SOIR }),
    // Delivered on the 10th, paid tonight: the payment date was typed over the one the form filled.
    achat({ fournisseur: 'Poissonnière', date_appro: '10/12/2026', cree_le: local(10, 18, 0), prix_unitaire: 6000, montant_verse: 6000, mode_paiement: 'Wave', date_paiement: SOIR }),
    achat({ fournisseur: 'Charbon', prix_unitaire: 5000, montant_verse: 5000 }),
    achat({ fournisseur: 'Dépôt de la veille', date_appro: '12/12/2026', prix_unitaire: 8000, montant_verse: 8000, mode_paiement: 'Espèces', date_paiement: '12/12/2026' }),
  ],
};

describe('the drawer of an evening', () => {
  const t = tiroirDuSoir(SOIREE, SOIR, SIX);
  const ligne = Object.fromEntries(t.parMode.map((l) => [l.mode, [l.entrees, l.depenses, l.achats, l.net]]));

  it('adds up each mode as counted by hand', () => {
    // Cash in: bills 2 000 + 1 500 + 1 200 + 2 000 + 1 000 = 7 700, settlements 2 000 + 3 000, float 20 000.
    const especesEntrees = 7700 + 5000 + 20000;
    expect(ligne['Espèces']).toEqual([especesEntrees, 2000, 19200, especesEntrees - 2000 - 19200]);
    expect(t.especesAvantAchats).toBe(30700);
    expect(t.especesAttendues).toBe(11500);
    expect(ligne['MTN Mobile Money']).toEqual([3000, 0, 0, 3000]);
    expect(ligne['Airtel Money']).toEqual([1000, 0, 0, 1000]);
    expect(ligne['Orange Money']).toEqual([3000, 0, 0, 3000]);
    expect(ligne['Wave']).toEqual([2500, 0, 6000, -3500]);
    // The purchase typed before it said how it was paid leaves the drawer's cash alone.
    expect(ligne['Non précisé']).toEqual([0, 0, 5000, -5000]);
    expect(ligne['Ardoise habitué']).toBeUndefined();
    expect([t.entrees, t.sorties, t.net]).toEqual([42200, 32200, 10000]);
  });

  it("lists the evening's purchases, paid and unpaid, and the ones paid tonight for an earlier delivery", () => {
    expect(t.achats.map((a) => [a.achat.fournisseur, a.total, a.payeCeSoir, a.mode, a.reste])).toEqual([
      ['Dépôt brasserie', 19200, 19200, 'Espèces', 0],
      ['Marché Total', 15000, 0, 'Espèces', 15000],
      ['Poissonnière', 6000, 6000, 'Wave', 0],
      ['Charbon', 5000, 5000, 'Non précisé', 0],
    ]);
  });

  it('counts a delivery on the evening it was paid, whatever the day it came', () => {
    const veille = tiroirDuSoir(SOIREE, '10/12/2026', SIX);
    expect(veille.achats.map((a) => [a.achat.fournisseur, a.payeCeSoir])).toEqual([['Poissonnière', 0]]);
    expect(veille.sorties).toBe(0);
  });
});

describe("each waiter's hand-over", () => {
  const remises = remisesDuSoir(SOIREE, SOIR, SIX);
  const m = (v: number) => String(v);

  it('matches the hand count, the cash of both adding up to what came in by bills and settlements', () => {
    expect(remises.map((x) => [x.serveuse, lignesRemise(x, m)])).toEqual([
      ['Grâce', [
        ['Additions prises', '6'],
        ['Total des additions', '13000'],
        ['Espèces encaissées', '4700'],
        ['MTN Mobile Money', '3000'],
        ['Airtel Money', '0'],
        ['Orange Money', '0'],
        ['Wave', '2500'],
        // Signed in as "grace": still her.
        ['Règlements encaissés (Espèces)', '2000'],
        ['Ardoises ouvertes (1)', '2800'],
        ['À remettre en espèces', '6700'],
      ]],
      ['Prisca', [
        ['Additions prises', '6'],
        ['Total des additions', '12500'],
        ['Espèces encaissées', '3000'],
        ['MTN Mobile Money', '0'],
        ['Airtel Money', '1000'],
        ['Orange Money', '3000'],
        ['Wave', '0'],
        ['Règlements encaissés (Espèces)', '3000'],
        // The bill still in service and the rest paid later are no tabs.
        ['Ardoises ouvertes (1)', '1500'],
        ['À remettre en espèces', '6000'],
      ]],
    ]);
    expect(remises.reduce((s, x) => s + x.aRemettreEspeces, 0)).toBe(7700 + 5000);
  });

  it("keeps one waiter's own when asked, by any spelling of her name", () => {
    expect(remisesDuSoir(SOIREE, SOIR, SIX, ['  PRISCA ', '']).map((x) => x.aRemettreEspeces)).toEqual([6000]);
    expect(remisesDuSoir(SOIREE, SOIR, SIX, ['Awa'])).toEqual([]);
  });
});

describe('the close of that evening on paper', () => {
  const d = descriptionCloture(clotureCaisse(SOIREE, [], SOIR, SIX), structureParDefaut());
  const section = (titre: string) => d.sections.find((s) => s.titre === titre);
  const f = (s: string) => s.replace(/\u00A0/g, ' ');

  it('prints the drawer, the expected cash, the purchases and one section per waiter', () => {
    expect(section('Caisse par mode de paiement')?.ligneTotaux?.map(f)).toEqual(['SOLDE NET', '42 200 FCFA', '2 000 FCFA', '30 200 FCFA', '10 000 FCFA']);
    expect(section('Espèces attendues en caisse')?.ligneTotaux?.map(f)).toEqual(['Espèces attendues en caisse', '11 500 FCFA']);
    expect(section('Achats du soir (livraisons et marché)')?.lignes[1].map(f)).toEqual(['APP-MARCHE', 'Marché Total', '15 000 FCFA', '0 FCFA', '—', '15 000 FCFA']);
    expect(section('Serveuse / Bar : Grâce')?.ligneTotaux?.map(f)).toEqual(['À remettre en espèces', '6 700 FCFA']);
    expect(section('Serveuse / Bar : Prisca')?.ligneTotaux?.map(f)).toEqual(['À remettre en espèces', '6 000 FCFA']);
  });
});
