import { describe, expect, it } from 'vitest';
import { moduleParId } from '../engine/catalogue';
import { calculerChamps, type DefinitionChamp, type DefinitionModule } from '../engine/modele';
import { resumeFiche } from './whatsapp';
import { aujourdhui } from '../engine/valeurs';
import { structureParDefaut } from '../profile/structure';
import { preferencesParDefaut } from './alignement';
import { colonnesListe, descriptionFiche, descriptionListe, descriptionVierge, messageDocument, nomFichierDocument, nomFichierVierge } from './description';

const s = structureParDefaut();
const prefs = preferencesParDefaut();
const m = (id: string) => moduleParId(id)!;
const nbsp = (t: string) => t.replace(/\u00A0/g, ' ');

function fauxModule(colonnes: number, autres: number, textarea = false): DefinitionModule {
  const champ = (cle: string, type: DefinitionChamp['type'] = 'texte'): DefinitionChamp => ({ cle, libelle: cle.toUpperCase(), type, obligatoire: false, court: true });
  const champs = [
    ...Array.from({ length: colonnes }, (_, i) => champ(`c${i}`)),
    ...(textarea ? [champ('notes', 'textarea')] : []),
    ...Array.from({ length: autres }, (_, i) => champ(`a${i}`)),
  ];
  return { ...m('module1'), id: 'faux', champs, colonnes: champs.slice(0, colonnes).map((c) => c.cle) };
}

describe('list documents', () => {
  it("a bills list prints the amount paid and its mode, and a bill made after midnight names the evening it counts in", () => {
    const bills = [
      { id: 'a', numero_ticket: 'T1', date_vente: '13/12/2026', cree_le: new Date(2026, 11, 13, 22, 0).toISOString(), client_nom: 'Table 1', quantite: 1, prix_unitaire: 6000, montant_total: 6000, montant_verse: 6000, mode_reglement: 'Wave' },
      { id: 'b', numero_ticket: 'T2', date_vente: '14/12/2026', cree_le: new Date(2026, 11, 14, 0, 20).toISOString(), client_nom: 'Table 2', quantite: 1, prix_unitaire: 4000, montant_total: 4000, montant_verse: 1000, mode_reglement: 'Espèces' },
    ];
    const d = descriptionListe(m('module2'), bills, s, 'portrait', prefs, 'T');
    expect(d.entetes).toEqual(['N° addition', 'Date service', 'Client / Habitué', 'Total addition', 'Montant encaissé', 'Mode paiement']);
    expect(d.lignes.map((l) => l.map(nbsp))).toEqual([
      ['T1', '13/12/2026', 'Table 1', '6 000 FCFA', '6 000 FCFA', 'Wave'],
      ['T2', '14/12/2026 (soirée du 13/12/2026)', 'Table 2', '4 000 FCFA', '1 000 FCFA', 'Espèces'],
    ]);
    expect(d.ligneTotaux?.map(nbsp)).toEqual(['TOTAL (2)', '', '', '10 000 FCFA', '7 000 FCFA', '']);
    // Landscape adds what is left, who served and the table.
    expect(descriptionListe(m('module2'), bills, s, 'landscape', prefs, 'T').entetes.slice(6)).toEqual(['Reste / Ardoise', 'Serveuse / Bar', 'Table / Zone']);
    // A date that is no evening (a regular's last visit) stays as written.
    const visite = descriptionFiche(m('module3'), { date_visite: '14/12/2026', cree_le: bills[1].cree_le }, s, 'portrait');
    expect(visite.lignes.find((l) => l[0] === 'Dernière visite')?.[1]).toBe('14/12/2026');
  });

  it('one record has a reference and no totals; two have TOTAL (2) and no reference', () => {
    const [a, b] = m('module2').exemples.map((e, i) => ({ ...e, id: `id-${i}-abcdefgh` }));
    const un = descriptionListe(m('module2'), [a], s, 'landscape', prefs, 'T');
    expect(un).toMatchObject({ reference: 'ADD-KPR-101', ligneTotaux: undefined, signable: true, dateDocument: aujourdhui() });
    const deux = descriptionListe(m('module2'), [a, b], s, 'landscape', prefs, 'T');
    expect(deux.reference).toBeUndefined();
    expect(deux.ligneTotaux![0]).toBe('TOTAL (2)');
  });

  it('has no totals when no column holds money', () => {
    const f = fauxModule(4, 0);
    expect(descriptionListe(f, [{ id: '1' }, { id: '2' }, { id: '3' }], s, 'portrait', prefs, 'T').ligneTotaux).toBeUndefined();
  });

  it.each([
    ['portrait keeps the first 6 of 8 list columns', fauxModule(8, 0), 'portrait', ['c0', 'c1', 'c2', 'c3', 'c4', 'c5']],
    ['landscape tops 4 list columns up to 9, never with a textarea', fauxModule(4, 10, true), 'landscape', ['c0', 'c1', 'c2', 'c3', 'a0', 'a1', 'a2', 'a3', 'a4']],
  ] as const)('%s', (_, module, orientation, attendu) => {
    expect(colonnesListe(module, orientation)).toEqual(attendu);
  });

  it('prints an empty amount as 0 and the currency, an empty text as nothing', () => {
    const d = descriptionListe(m('module1'), [{ id: 'x', code_produit: 'A' }], s, 'portrait', prefs, 'T');
    expect(d.entetes).toEqual(['Code article', 'Plat ou boisson', 'Famille carte', 'Stock disponible', 'Prix de vente', 'Valeur stock']);
    expect(d.lignes[0].map(nbsp)).toEqual(['A', '', '', '', '0 FCFA', '0 FCFA']);
  });

  // Sums that mean something: net of money in and out, cancelled records out, no sum of unit prices.
  it.each([
    ['till: the net of entries and exits', 'module5', [
      { type_mouvement: 'Entrée', montant_mvt: 1000 },
      { type_mouvement: 'Sortie', montant_mvt: 300 },
      { type_mouvement: 'Paie équipe', montant_mvt: 200 },
    ], 'montant_mvt', '500 FCFA'],
    ['bills: cancelled ones left out', 'module2', [
      { quantite: 1, prix_unitaire: 1000, montant_total: 1000, statut: 'Payé' },
      { quantite: 1, prix_unitaire: 5000, montant_total: 5000, statut: 'Annulé' },
    ], 'montant_total', '1 000 FCFA'],
  ])('%s', (_, id, fiches, cle, total) => {
    const module = m(id);
    const d = descriptionListe(module, fiches.map((f, i) => ({ ...f, id: String(i) })), s, 'landscape', prefs, 'T');
    const j = colonnesListe(module, 'landscape').indexOf(cle);
    expect(nbsp(d.ligneTotaux![j])).toBe(total);
  });

  it.each([
    ['cancelled bills out of the count as of the sum', 'module2', ['Payé', 'Annulé', 'Ardoise'], 'TOTAL (2)'],
    ['the till list sums a signed net', 'module5', ['Validé', 'Clôturé'], 'SOLDE NET (2)'],
  ])('labels the totals row: %s', (_, id, statuts, libelle) => {
    const fiches = statuts.map((statut, i) => ({ id: String(i), statut, quantite: 1, prix_unitaire: 10, montant_total: 10, montant_mvt: 10 }));
    expect(descriptionListe(m(id), fiches, s, 'landscape', prefs, 'T').ligneTotaux![0]).toBe(libelle);
  });

  it('never totals a unit price', () => {
    const d = descriptionListe(m('module1'), [{ id: '1', prix_unitaire: 100 }, { id: '2', prix_unitaire: 200 }], s, 'portrait', prefs, 'T');
    expect(d.entetes[4]).toBe('Prix de vente');
    expect(d.ligneTotaux!.map(nbsp)).toEqual(['TOTAL (2)', '', '', '', '', '0 FCFA']);
  });
});

describe('record sheets', () => {
  it('folds a 7-field record into 4 landscape rows, the last with an empty right half', () => {
    const f = fauxModule(7, 0);
    const d = descriptionFiche(f, { id: 'abcdefghij', c0: 'R1' }, s, 'landscape');
    expect(d.entetes).toEqual(['Rubrique', 'Information', 'Rubrique', 'Information']);
    expect(d.largeursColonnes).toEqual(['19%', '31%', '19%', '31%']);
    expect(d.lignes).toHaveLength(4);
    expect(d.lignes[3]).toEqual(['C3', '—', '', '']);
    expect(d.lignes[0]).toEqual(['C0', 'R1', 'C4', '—']);
  });

  it('prints "—" for an empty text, 0 FCFA for an empty amount, and takes the id start without a first column', () => {
    const d = descriptionFiche(m('module1'), { id: 'abcdefghijkl' }, s, 'portrait');
    expect(d).toMatchObject({ titre: 'Plat / Boisson', reference: 'abcdefgh', entetes: ['Rubrique', 'Information enregistrée'], signable: true });
    const valeurs = Object.fromEntries(d.lignes.map(([l, v]) => [l, nbsp(v)]));
    expect(valeurs['Plat ou boisson']).toBe('—');
    expect(valeurs['Prix de vente']).toBe('0 FCFA');
  });
});

describe('a bill with lines', () => {
  const lignes = [
    { code_produit: 'CAS', quantite: 3, prix_unitaire: 1000, designation: 'Castel 65 cl' },
    { code_produit: 'POI', quantite: 1, prix_unitaire: 4500, designation: 'Poisson braisé' },
  ];
  const bill = calculerChamps(m('module2'), { ...m('module2').exemples[0], id: 'b', lignes });

  it('prints one row per line on its sheet, and no line row for a bill without lines', () => {
    const rangees = descriptionFiche(m('module2'), bill, s, 'portrait').lignes.map((r) => r.map(nbsp));
    expect(rangees.slice(-2)).toEqual([
      ['Lignes commande', '3 × Castel 65 cl (CAS) à 1 000 = 3 000 FCFA'],
      ['', '1 × Poisson braisé (POI) à 4 500 = 4 500 FCFA'],
    ]);
    expect(rangees.find(([l]) => l === 'Total addition')?.[1]).toBe('7 500 FCFA');
    const sans = descriptionFiche(m('module2'), { ...m('module2').exemples[0], id: 'c', lignes: [] }, s, 'portrait');
    expect(sans.lignes.map(([l]) => l)).toEqual(m('module2').champs.filter((c) => c.type !== 'lignes').map((c) => c.libelle));
  });

  it('lists each line in the WhatsApp summary', () => {
    const t = nbsp(resumeFiche(m('module2'), bill, 'Chez Awa', 'FCFA'));
    expect(t).toContain('- Lignes commande :\n  • 3 × Castel 65 cl : 3 000 FCFA\n  • 1 × Poisson braisé : 4 500 FCFA');
    expect(t).not.toContain('object');
  });
});

describe('blank forms', () => {
  it('landscape with 8 input fields has 11 columns and 10 numbered rows', () => {
    const d = descriptionVierge(fauxModule(10, 0), s, 'landscape');
    expect(d.entetes).toHaveLength(11);
    expect(d.entetes.slice(-2)).toEqual(['Reporté', 'Réf. app']);
    expect(d.lignes).toHaveLength(10);
    expect(d.lignes[9]).toEqual(['10', ...Array(8).fill(''), '[ ]', '']);
    expect(d.signable).toBe(false);
    expect(d.reference).toBeUndefined();
    expect(nomFichierVierge(m('module1'), 'landscape')).toBe('fiche-vierge-module1-landscape.pdf');
  });
});

it.each([
  ['export', { ok: true, message: 'Fichier « a.pdf » téléchargé.' }, 'landscape', 'Fichier « a.pdf » téléchargé. (Paysage (A4 horizontal))'],
  ['export', { ok: false }, 'portrait', "Échec de l'export PDF."],
  ['impression', { ok: true }, 'portrait', 'Impression prête (Portrait (A4 vertical)).'],
  ['vierge', { ok: true }, 'landscape', 'Fiche vierge PDF générée (Paysage (A4 horizontal)).'],
] as const)('status after %s', (op, r, o, attendu) => {
  expect(messageDocument(op, r, o)).toBe(attendu);
});

describe('file names', () => {
  it('name the register and the local time, never an epoch number', () => {
    const quand = new Date(2026, 11, 14, 21, 40, 5).getTime();
    expect(nomFichierDocument(moduleParId('module2')!, 'portrait', quand)).toBe('additions-2026-12-14-21h40m05.pdf');
    expect(nomFichierDocument(moduleParId('module1')!, 'landscape', quand)).toBe('carte-stock-2026-12-14-21h40m05-paysage.pdf');
  });
});
