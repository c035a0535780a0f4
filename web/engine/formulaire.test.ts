import { afterEach, describe, expect, it, vi } from 'vitest';
import { catalogue, moduleParId } from './catalogue';
import { calculerChamps, champsDeGrille, statutSelonSolde, type Valeurs } from './modele';
import {
  champsCreationRapide,
  changerChamp,
  codesLibresBrouillon,
  libellePresentation,
  lignesLarges,
  lignesTelephone,
  placeholderChamp,
  aideChamp,
  texteApresCollage,
  valeursNouvelleFiche,
  verifierCreationRapide,
  verifierFiche,
} from './formulaire';

const m = (id: string) => moduleParId(id)!;
const champ = (id: string, cle: string) => m(id).champs.find((c) => c.cle === cle)!;

describe('form layout', () => {
  it.each([
    ['module1', 'code_produit 22, designation 45, categorie 33 · conditionnement 33, quantite_stock 17, seuil_alerte 17, prix_unitaire 33 · valeur_stock 34, date_maj 33, statut 33 · observations 100', 'none'],
    ['module2', 'numero_ticket 25, date_vente 25, numero_table 25, client_nom 25 · code_produit 29, serveuse 29, quantite 14, prix_unitaire 28 · montant_total 34, montant_verse 33, reste_a_payer 33 · mode_reglement 50, statut 50 · observations 100', 'numero_ticket+date_vente, serveuse+quantite, mode_reglement+statut'],
    ['module3', 'code_client 20, nom_complet 40, telephone 20, preference 20 · date_visite 25, plafond_ardoise 25, montant_attendu 25, montant_verse 25 · reste_a_payer 50, statut 50 · observations 100', 'none'],
    ['module4', 'reference_appro 22, date_appro 22, fournisseur 34, type_appro 22 · designation 50, quantite 13, code_produit 25, unites_recues 12 · prix_unitaire 25, montant_total 25, montant_verse 25, mode_paiement 25 · date_paiement 29, reste_a_payer 29, casiers_vides 14, statut 28 · observations 100', 'reference_appro+date_appro, mode_paiement+date_paiement, casiers_vides+statut'],
    ['module5', 'reference_mvt 20, date_mvt 20, type_mouvement 20, designation 40 · responsable 40, mode_paiement 20, montant_mvt 20, statut 20 · observations 100', 'reference_mvt+date_mvt, mode_paiement+montant_mvt'],
  ])('%s: wide rows and phone pairs', (id, larges, paires) => {
    const lignes = lignesLarges(m(id).champs);
    expect(lignes.map((l) => l.map((c) => `${c.cle} ${c.pourcent}`).join(', ')).join(' · ')).toBe(larges);
    const telephone = lignesTelephone(m(id).champs, 'FCFA').filter((l) => l.length === 2);
    expect(telephone.map((l) => l.join('+')).join(', ') || 'none').toBe(paires);
    // every field typed in the grid appears exactly once on a phone (lines have their own panel)
    expect(lignesTelephone(m(id).champs, 'FCFA').flat()).toEqual(champsDeGrille(m(id).champs).map((c) => c.cle));
  });

  it('marks compact fields for centred input', () => {
    const l = lignesLarges(m('module1').champs).flat();
    expect(l.filter((c) => c.compact).map((c) => c.cle)).toEqual(['quantite_stock', 'seuil_alerte']);
  });
});

describe('presentation texts', () => {
  it.each([
    ['module1', 'prix_unitaire', 'Prix de vente (FCFA)', 'Ex. 25 000', 'Chiffres uniquement (espaces auto)'],
    ['module1', 'valeur_stock', 'Valeur stock', 'Saisir valeur stock', 'Calcul automatique en temps réel'],
    ['module2', 'montant_total', 'Total addition (FCFA)', 'Saisir total addition', 'Calcul automatique en temps réel'],
    ['module1', 'quantite_stock', 'Stock disponible', 'Ex. 1', 'Renseigner : stock disponible'],
    ['module3', 'telephone', 'Téléphone', 'Ex. +242 06 612 34 56', 'Renseigner : téléphone'],
    ['module1', 'observations', 'Garniture et notes', 'Précisions ou notes (facultatif)', 'Notes facultatives'],
    ['module1', 'statut', 'Disponibilité', 'Saisir disponibilité', 'Choisir une option'],
  ])('%s.%s', (id, cle, libelle, placeholder, aide) => {
    const c = champ(id, cle);
    expect([libellePresentation(c, 'FCFA'), placeholderChamp(c), aideChamp(c)]).toEqual([libelle, placeholder, aide]);
  });
});

describe('new record values', () => {
  afterEach(() => vi.useRealTimers());

  it('opens a new article with its automatic code, today and the first options', () => {
    vi.useFakeTimers({ now: new Date(2026, 10, 20, 10, 0, 0, 1234) });
    const v = valeursNouvelleFiche(m('module1'), null);
    expect(v.code_produit).toMatch(/^PRD-2026-\d{4}$/);
    expect(v).toMatchObject({
      date_maj: '20/11/2026', categorie: 'Grillades & Braisés', conditionnement: 'Assiette', statut: 'Disponible',
      quantite_stock: '', prix_unitaire: '', designation: '',
    });
  });
});

describe('field changes', () => {
  const articles: Valeurs[] = [
    { id: 'a1', code_produit: 'PRD-1', designation: 'Poulet DG', prix_unitaire: 6000 },
    { id: 'a2', code_produit: 'PRD-2', designation: 'Sans prix', prix_unitaire: '' },
  ];
  const refs = { carte_boissons: articles };

  it.each([
    ['Poulet DG', 6000],
    ['  Poulet DG ', 6000],
    ['Poulet', 1500],
    ['Sans prix', 1500],
  ])('choosing "%s" as the article leaves the price at %s', (texte, prix) => {
    const v = changerChamp(m('module2'), { prix_unitaire: 1500 }, 'code_produit', texte, refs);
    expect(v).toMatchObject({ code_produit: texte, prix_unitaire: prix });
  });
});

describe('save checks', () => {
  it('reports one message per field, in field order', () => {
    const v: Valeurs = { ...valeursNouvelleFiche(m('module1'), null), quantite_stock: -1, seuil_alerte: 2, prix_unitaire: 100 };
    v.date_maj = '31/02/2026';
    const e = verifierFiche(m('module1'), v);
    expect(Object.keys(e)).toEqual(['designation', 'quantite_stock', 'date_maj']);
    expect(e).toEqual({
      designation: 'Le champ « Plat ou boisson » est obligatoire.',
      quantite_stock: 'Le champ « Stock disponible » ne peut pas être négatif.',
      date_maj: "La date 31/02/2026 n'existe pas dans le calendrier.",
    });
  });

  it.each([
    ['+242 06 612 34 57', undefined],
    ['(237) 6.99-12-34-56', undefined],
    ['06 612 34 57 📞', 'seuls'],
    ['appeler Mado', 'seuls'],
    ['12', 'seuls'],
  ])('reads the phone number %s', (telephone, erreur) => {
    const v = { ...valeursNouvelleFiche(m('module3'), null), nom_complet: 'Ya Mado', telephone };
    const e = verifierFiche(m('module3'), v).telephone;
    if (erreur) expect(e).toContain(erreur);
    else expect(e).toBeUndefined();
    expect(verifierCreationRapide(m('module3'), v) ?? '').toContain(erreur ?? '');
  });

  it('accepts a complete bill and checks computed values, not typed ones', () => {
    const v = { ...valeursNouvelleFiche(m('module2'), null), client_nom: 'Ya Mado', code_produit: 'Poulet DG',
      serveuse: 'Grâce', quantite: 3, prix_unitaire: 4500, montant_verse: 0, montant_total: '', statut: 'En service' };
    expect(verifierFiche(m('module2'), v)).toEqual({});
  });

  const habitues = { clients_habitues: [{ nom_complet: 'Ya Mado' }, { nom_complet: 'Papa Joe' }, { nom_complet: 'papa  JOE' }] };
  const bill = (v: Valeurs) => ({ ...valeursNouvelleFiche(m('module2'), null), code_produit: 'Poulet DG', serveuse: 'Grâce', quantite: 1, prix_unitaire: 9000, ...v });
  it.each([
    ['9 000 with 5 000 paid, marked paid', { client_nom: 'X', montant_verse: 5000, mode_reglement: 'Espèces', statut: 'Payé' }, { statut: /^« Payé » est impossible tant que « Reste \/ Ardoise » n'est pas à zéro/ }, 'Payé'],
    ['paid in full but left in service', { client_nom: 'X', montant_verse: 9000, statut: 'En service' }, {}, 'Payé'],
    ['cancelled keeps its status', { client_nom: 'X', montant_verse: 0, statut: 'Annulé' }, {}, 'Annulé'],
    ['on the tab of a regular, name folded', { client_nom: ' ya mado ', montant_verse: 0, mode_reglement: 'Ardoise habitué', statut: 'Payé' }, {}, 'Ardoise'],
    ['on the tab of someone not in the register', { client_nom: 'Inconnu', montant_verse: 0, mode_reglement: 'Ardoise habitué', statut: 'Ardoise' }, { client_nom: /^« Inconnu » ne figure pas dans « Habitués »/ }, 'Ardoise'],
    ['on the tab of a name two regulars share', { client_nom: 'Papa Joe', montant_verse: 0, statut: 'Ardoise' }, { client_nom: /^Plusieurs fiches de « Habitués »/ }, 'Ardoise'],
    ['a passing customer paying cash names anyone', { client_nom: 'Inconnu', montant_verse: 9000, statut: 'Payé' }, {}, 'Payé'],
    ['an order sent with nothing paid is served', { lignes: [{ code_produit: 'A', quantite: 3, prix_unitaire: 1000 }], client_nom: '', montant_verse: '', statut: 'Payé' }, {}, 'En service'],
    ['an order paid in part is still served', { lignes: [{ code_produit: 'A', quantite: 3, prix_unitaire: 1000 }], montant_verse: 1000, statut: 'Payé' }, {}, 'En service'],
    ['an order paid in full is paid', { lignes: [{ code_produit: 'A', quantite: 3, prix_unitaire: 1000 }], montant_verse: 3000, statut: 'En service' }, {}, 'Payé'],
  ])('status follows the amounts, tabs name a regular: %s', (_nom, v, erreurs, statut) => {
    const e = verifierFiche(m('module2'), bill(v), habitues);
    expect(Object.keys(e)).toEqual(Object.keys(erreurs));
    for (const [cle, re] of Object.entries(erreurs)) expect(e[cle]).toMatch(re as RegExp);
    expect(statutSelonSolde(m('module2'), bill(v)).statut).toBe(statut);
  });

  it('shows the six first fields plus a required one without default in quick create', () => {
    expect(champsCreationRapide(m('module1')).map((c) => c.cle)).toEqual([
      'code_produit', 'designation', 'categorie', 'conditionnement', 'quantite_stock', 'seuil_alerte', 'prix_unitaire',
    ]);
    for (const mod of catalogue) expect(champsCreationRapide(mod).every((c) => c.type !== 'calcule' && c.type !== 'textarea')).toBe(true);
  });

  it('stops quick create on the first failure', () => {
    const base = valeursNouvelleFiche(m('module1'), null);
    expect(verifierCreationRapide(m('module1'), { ...base, designation: 'Jus', quantite_stock: 1, seuil_alerte: 1 }))
      .toBe('Le champ « Prix de vente » est obligatoire.');
    expect(verifierCreationRapide(m('module1'), { ...base, designation: 'Jus', quantite_stock: 1, seuil_alerte: 1, prix_unitaire: 500, date_maj: '1/2/2026' }))
      .toBe('Date mise à jour : Format attendu : JJ/MM/AAAA (ex. 20/11/2026).');
    expect(verifierCreationRapide(m('module1'), calculerChamps(m('module1'), { ...base, designation: 'Jus', quantite_stock: 1, seuil_alerte: 1, prix_unitaire: 500 }))).toBeNull();
  });
});

describe('restored drafts and pasted numbers', () => {
  it('keeps a draft code no record holds and replaces one another record took meanwhile', () => {
    const additions = m('module2');
    const brouillon = { numero_ticket: 'TAB-2026-0417', client_nom: 'Armel' };
    expect(codesLibresBrouillon(additions, brouillon, [{ numero_ticket: 'TAB-2026-0001' }])).toEqual(brouillon);
    const pris = [{ numero_ticket: 'TAB-2026-0417' }, { numero_ticket: 'TAB-2026-0418' }];
    const repris = codesLibresBrouillon(additions, brouillon, pris);
    expect(repris.client_nom).toBe('Armel');
    expect(repris.numero_ticket).toMatch(/^TAB-\d{4}-\d{4,}$/);
    expect(pris.map((f) => f.numero_ticket)).not.toContain(repris.numero_ticket);
  });

  it.each([
    ['replaces the whole value at a caret put before anything was typed', '1000', 4, 4, true, '4500'],
    ['replaces a selection', '1000', 1, 3, true, '145000'],
    ['replaces a selection after typing', '1000', 0, 4, false, '4500'],
    ['goes in at the caret after typing', '1000', 2, 2, false, '10450000'],
  ])('a paste of 4500 %s', (_cas, actuel, debut, fin, rienTape, attendu) => {
    expect(texteApresCollage(actuel, debut, fin, '4500', rienTape)).toBe(attendu);
  });
});
