// The bar's five registers as data, with the few rules that name their fields or statuses
// (cancelled records, till movements, stock alerts, display reference). Generic code works on the
// register model (modele.ts); no other module knows a register by name.

import { texteOuVide } from '../texte';
import { normaliser } from './liste';
import { instantReleve } from './derives';
import { lignesDeVente, lireLignes } from './lignes';
import { calculerChamps, type DefinitionChamp, type DefinitionDocument, type DefinitionModule, type TypeChamp, type Valeurs } from './modele';
import { aujourdhui, nombre } from './valeurs';

// ---------- values read by formulas ----------

const positif = (x: number) => Math.max(0, x);
const total = (v: Valeurs) => positif(nombre(v.quantite) * nombre(v.prix_unitaire));


/** PREFIX-YYYY-NNNN: local year, last four digits of the epoch milliseconds; the store makes it unique. */
function codeAuto(prefixe: string): () => string {
  return () => {
    const ms = Date.now();
    return `${prefixe}-${new Date(ms).getFullYear()}-${String(ms % 10000).padStart(4, '0')}`;
  };
}

// ---------- indicator building blocks ----------

const ANNULEE = 'Annulée';
const ANNULE = 'Annulé';

/** Both spellings a cancelled record's status takes across the registers. */
export const STATUTS_ANNULES: readonly string[] = [ANNULEE, ANNULE];

/** Whether a record's status is one of `statuts` (by default either cancelled spelling). */
export function estAnnulee(f: Valeurs, statuts: readonly string[] = STATUTS_ANNULES): boolean {
  return statuts.includes(texteOuVide(f.statut));
}

/** Statuses whose records a register's sums leave out: its own list, else "Annulée". */
export function statutsExclus(m: DefinitionModule): readonly string[] {
  return m.totaux?.statutsExclus ?? [ANNULEE];
}

/** Money in on the till: the movement's type reads as an entry. */
export const estEntree = (f: Valeurs) => texteOuVide(f.type_mouvement).toLowerCase().includes('entr');

/** The sign a till movement carries in the net. */
export const signeMouvement = (f: Valeurs) => (estEntree(f) ? 1 : -1);

function somme(cle: string, exclus: readonly string[] = [ANNULEE]) {
  return (fiches: readonly Valeurs[]) =>
    fiches.reduce((s, f) => (estAnnulee(f, exclus) ? s : s + nombre(f[cle])), 0);
}

function compteStatut(statut: string) {
  return (fiches: readonly Valeurs[]) => fiches.filter((f) => f.statut === statut).length;
}

const compteTout = (fiches: readonly Valeurs[]) => fiches.length;

// ---------- field builders ----------

type Options = Partial<Omit<DefinitionChamp, 'cle' | 'libelle' | 'type'>>;

function champ(cle: string, libelle: string, type: TypeChamp, o: Options = {}): DefinitionChamp {
  return { cle, libelle, type, obligatoire: true, court: true, ...o };
}
const long = { court: false };
const date = (cle: string, libelle: string) => champ(cle, libelle, 'date', { auto: aujourdhui });
const notes = (libelle: string) => champ('observations', libelle, 'textarea', { obligatoire: false, court: false });
const calcule = (cle: string, libelle: string, f: (v: Valeurs) => number) =>
  champ(cle, libelle, 'calcule', { obligatoire: false, calcule: f });
const doc = (id: string, nom: string): DefinitionDocument => ({ id, nom, format: 'A4', signable: true });

const MODES_PAIEMENT = ['Espèces', 'MTN Mobile Money', 'Airtel Money', 'Orange Money', 'Wave'];

// ---------- the catalogue ----------

/** An article to restock: status "Stock bas", or stock at or under its threshold (the evening report uses it too). */
export function enAlerteStock(article: Valeurs): boolean {
  return article.statut === 'Stock bas' || nombre(article.quantite_stock) <= nombre(article.seuil_alerte);
}

/** Stamped on an article when its stock is typed (a count); an older article was counted when last written. */
export const CLE_COMPTE = 'compte_le';
/** Beside it, the stock the article was expected to hold then: the difference is what went missing. */
export const CLE_ATTENDU = 'stock_attendu';

const module1: DefinitionModule = {
  id: 'module1',
  nom: 'Carte, plats et boissons',
  nomCourt: 'Carte & Stock',
  icone: 'inventaire',
  table: 'carte_boissons',
  objetCentral: 'Plat / Boisson',
  champs: [
    champ('code_produit', 'Code article', 'texte', { auto: codeAuto('PRD'), unique: true }),
    champ('designation', 'Plat ou boisson', 'texte', long),
    champ('categorie', 'Famille carte', 'select', {
      options: ['Grillades & Braisés', 'Plats traditionnels', 'Accompagnements', 'Bières locales', 'Sucreries & Jus', 'Vins & Liqueurs', 'Eau minérale'],
    }),
    champ('conditionnement', 'Portion / Format', 'select', {
      options: ['Assiette', 'Plat partagé', 'Bouteille 65 cl', 'Bouteille 33 cl', 'Casier 12', 'Casier 24', 'Carafe / Verre'],
    }),
    // Stored, this is the last count (typed by hand); shown, it follows the sales and deliveries since.
    champ('quantite_stock', 'Stock disponible', 'entier'),
    champ('seuil_alerte', 'Seuil alerte', 'entier'),
    champ('prix_unitaire', 'Prix de vente', 'montant'),
    calcule('valeur_stock', 'Valeur stock', (v) => positif(nombre(v.quantite_stock) * nombre(v.prix_unitaire))),
    date('date_maj', 'Date mise à jour'),
    champ('statut', 'Disponibilité', 'statut', { options: ['Disponible', 'Stock bas', 'Épuisé', 'Sur commande'] }),
    notes('Garniture et notes'),
  ],
  colonnes: ['code_produit', 'designation', 'categorie', 'quantite_stock', 'prix_unitaire', 'valeur_stock'],
  triDefaut: { colonne: 'code_produit', sens: 'asc' },
  indicateurs: [
    { libelle: 'Valeur totale du stock', estMontant: true, formule: somme('valeur_stock') },
    {
      libelle: 'Articles en alerte stock',
      formule: (fs) => fs.filter(enAlerteStock).length,
    },
    { libelle: 'Carte & Stock (Disponible)', formule: compteStatut('Disponible') },
    { libelle: 'Total carte & stock', formule: compteTout },
  ],
  documents: [
    doc('carte-tarifs-a4', 'Carte officielle des plats et boissons A4'),
    doc('inventaire-bar-a4', 'Inventaire bar et cuisine A4'),
  ],
  derives: {
    sources: ['tables_additions', 'appro_casiers'],
    champs: ['quantite_stock'],
    calculer: articlesAvecStock,
    releve: { champ: 'quantite_stock', le: CLE_COMPTE, attendu: CLE_ATTENDU },
  },
  parametres: [],
  exemples: [
    {
      code_produit: 'KPR-ART-001', designation: 'Poisson braisé entier + plantain', categorie: 'Grillades & Braisés',
      conditionnement: 'Assiette', quantite_stock: 22, seuil_alerte: 6, prix_unitaire: 4500, date_maj: '29/11/2026',
      statut: 'Disponible', observations: 'Bar ou capitaine mariné aux épices maison, servi avec piment frais et bâton de manioc.',
    },
    {
      code_produit: 'KPR-ART-002', designation: 'Poulet DG maison spécial maquis', categorie: 'Plats traditionnels',
      conditionnement: 'Plat partagé', quantite_stock: 14, seuil_alerte: 4, prix_unitaire: 6000, date_maj: '29/11/2026',
      statut: 'Disponible', observations: 'Poulet mijoté aux plantains mûrs dorés, carottes, poivrons et herbes fraîches.',
    },
    {
      code_produit: 'KPR-ART-003', designation: 'Ndolè crevettes ou Saka-saka garni', categorie: 'Plats traditionnels',
      conditionnement: 'Assiette', quantite_stock: 18, seuil_alerte: 5, prix_unitaire: 3500, date_maj: '29/11/2026',
      statut: 'Disponible', observations: 'Servi bien chaud avec chikwangue, riz blanc ou miondo au choix du client.',
    },
    {
      code_produit: 'KPR-ART-004', designation: 'Bière locale glacée 65 cl', categorie: 'Bières locales',
      conditionnement: 'Bouteille 65 cl', quantite_stock: 96, seuil_alerte: 24, prix_unitaire: 1000, date_maj: '29/11/2026',
      statut: 'Disponible', observations: '8 casiers bien glacés en chambre froide prêts pour le service du soir.',
    },
  ],
};

const module2: DefinitionModule = {
  id: 'module2',
  nom: 'Tables, additions et ventes',
  nomCourt: 'Additions',
  icone: 'facture',
  table: 'tables_additions',
  objetCentral: 'Addition table',
  champs: [
    champ('numero_ticket', 'N° addition', 'texte', { auto: codeAuto('TAB'), unique: true }),
    date('date_vente', 'Date service'),
    champ('numero_table', 'Table / Zone', 'select', {
      options: ['Table 1 — Terrasse', 'Table 2 — Terrasse', 'Table 3 — Cabaret', 'Table 4 — VIP', 'Comptoir / Bar', 'À emporter'],
    }),
    // Free text for a passing customer; a bill on a tab must name a regular of the register.
    champ('client_nom', 'Client / Habitué', 'reference', { ...long, reference: 'clients_habitues', referenceExigee: (v) => surArdoise(v) }),
    champ('code_produit', 'Article principal', 'reference', { reference: 'carte_boissons' }),
    champ('serveuse', 'Serveuse / Bar', 'texte', { auteur: true }),
    champ('quantite', 'Quantité servie', 'entier'),
    champ('prix_unitaire', 'Prix unitaire', 'montant', { copieReference: true }),
    calcule('montant_total', 'Total addition', total),
    champ('montant_verse', 'Montant encaissé', 'montant'),
    calcule('reste_a_payer', 'Reste / Ardoise', (v) => positif(total(v) - nombre(v.montant_verse))),
    champ('mode_reglement', 'Mode paiement', 'select', { options: [...MODES_PAIEMENT, 'Ardoise habitué'] }),
    champ('statut', 'Statut addition', 'statut', { options: ['Payé', 'Ardoise', 'En service', 'Annulé'] }),
    notes('Détail commande'),
    // Last, so the columns every file already has keep their places.
    champ('lignes', 'Lignes commande', 'lignes', {
      obligatoire: false,
      court: false,
      reference: 'carte_boissons',
      lignes: {
        article: 'code_produit',
        quantite: 'quantite',
        prix: 'prix_unitaire',
        famille: 'categorie',
        facultatifs: ['client_nom', 'montant_verse'],
      },
    }),
  ],
  colonnes: ['numero_ticket', 'date_vente', 'numero_table', 'client_nom', 'montant_total', 'reste_a_payer'],
  // On paper a bill says how much came in and by which mode, so the close can be checked against it.
  colonnesDocument: ['numero_ticket', 'date_vente', 'client_nom', 'montant_total', 'montant_verse', 'mode_reglement', 'reste_a_payer', 'serveuse', 'numero_table'],
  triDefaut: { colonne: 'date_vente', sens: 'desc' },
  dateDeSoiree: true,
  reperes: { nom: 'Addition', titre: ['numero_table'], ligne: ['numero_table', 'client_nom'] },
  essentiels: ['numero_table', 'code_produit', 'quantite', 'montant_total', 'mode_reglement', 'montant_verse'],
  indicateurs: [
    { libelle: 'Total total addition', estMontant: true, formule: somme('montant_total', STATUTS_ANNULES) },
    { libelle: 'Reste à recouvrer', estMontant: true, formule: somme('reste_a_payer', STATUTS_ANNULES) },
    { libelle: 'Additions (Payé)', formule: compteStatut('Payé') },
    { libelle: 'Total additions', formule: compteTout },
  ],
  documents: [
    doc('addition-table-a4', 'Note et reçu de table A4'),
    doc('journal-ventes-soir', 'Récapitulatif des ventes du service A4'),
  ],
  totaux: { statutsExclus: STATUTS_ANNULES },
  // A bill put on the tab is never "Payé" until its rest is paid.
  solde: {
    total: 'montant_total', reste: 'reste_a_payer', statut: 'Payé', exclus: STATUTS_ANNULES,
    // On a tab, a rest is the tab; a bill with lines is an order, served until it is paid. A bill
    // typed whole as paid while something is left is refused instead: the typing is wrong.
    siReste: (v) => (texteOuVide(v.mode_reglement) === MODE_ARDOISE ? STATUT_ARDOISE : lireLignes(v.lignes).length > 0 ? 'En service' : undefined),
  },
  parametres: [],
  exemples: [
    {
      numero_ticket: 'ADD-KPR-101', date_vente: '28/11/2026', numero_table: 'Table 1 — Terrasse',
      client_nom: 'Papa Wemba et ses amis', code_produit: 'KPR-ART-001', serveuse: 'Grâce', quantite: 3,
      prix_unitaire: 4500, montant_verse: 13500, mode_reglement: 'Espèces', statut: 'Payé',
      observations: '3 poissons braisés servis avec plantain frit et piment maison.',
    },
    {
      numero_ticket: 'ADD-KPR-102', date_vente: '28/11/2026', numero_table: 'Table 4 — VIP',
      client_nom: 'M. Armel Nkounkou', code_produit: 'KPR-ART-002', serveuse: 'Prisca', quantite: 2,
      prix_unitaire: 6000, montant_verse: 7000, mode_reglement: 'MTN Mobile Money', statut: 'Ardoise',
      observations: '2 plats Poulet DG partagés. Solde 5 000 FCFA inscrit sur ardoise fidèle.',
    },
    {
      numero_ticket: 'ADD-KPR-103', date_vente: '29/11/2026', numero_table: 'Table 3 — Cabaret',
      client_nom: 'Groupe Dimanche Ambiance', code_produit: 'KPR-ART-004', serveuse: 'Grâce', quantite: 12,
      prix_unitaire: 1000, montant_verse: 12000, mode_reglement: 'Airtel Money', statut: 'Payé',
      observations: '1 casier de 12 bières glacées servi pendant le match en terrasse.',
    },
  ],
};

const module3: DefinitionModule = {
  id: 'module3',
  nom: 'Habitués, ardoises et réservations',
  nomCourt: 'Habitués',
  icone: 'client',
  table: 'clients_habitues',
  objetCentral: 'Client habitué',
  champs: [
    champ('code_client', 'Code habitué', 'texte', { auto: codeAuto('CLI'), unique: true }),
    champ('nom_complet', 'Nom / Surnom', 'texte', long),
    champ('telephone', 'Téléphone', 'texte'),
    champ('preference', 'Plat / Boisson favori', 'texte'),
    date('date_visite', 'Dernière visite'),
    champ('plafond_ardoise', 'Plafond ardoise', 'montant'),
    // Stored, these are the opening figures (typed before tabs followed the bills, or at creation);
    // shown, they add the bills on the regular's tab.
    champ('montant_attendu', 'Total consommé', 'montant', { obligatoire: false }),
    champ('montant_verse', 'Total réglé', 'montant', { obligatoire: false }),
    calcule('reste_a_payer', 'Ardoise due', (v) => positif(nombre(v.montant_attendu) - nombre(v.montant_verse))),
    champ('statut', 'Statut compte', 'statut', { options: ['À jour', 'Ardoise en cours', 'VIP Fidèle', 'À relancer'] }),
    notes('Table préférée et note'),
  ],
  colonnes: ['code_client', 'nom_complet', 'telephone', 'date_visite', 'montant_attendu', 'reste_a_payer'],
  triDefaut: { colonne: 'date_visite', sens: 'desc' },
  indicateurs: [
    { libelle: 'Total encaissé', estMontant: true, formule: somme('montant_verse') },
    { libelle: 'Reste à recouvrer', estMontant: true, formule: somme('reste_a_payer') },
    { libelle: 'Habitués (À jour)', formule: compteStatut('À jour') },
    { libelle: 'Total habitués', formule: compteTout },
  ],
  documents: [doc('releve-ardoises-a4', 'État des ardoises clients habitués A4')],
  derives: { sources: ['tables_additions'], champs: ['montant_attendu', 'montant_verse'], calculer: habituesAvecArdoises },
  parametres: [],
  exemples: [
    {
      code_client: 'HAB-KPR-001', nom_complet: 'Tonton Bébert', telephone: '+242 06 612 34 57',
      preference: 'Poisson braisé bien pimenté + bière glacée', date_visite: '28/11/2026', plafond_ardoise: 30000,
      montant_attendu: 85000, montant_verse: 85000, statut: 'VIP Fidèle',
      observations: 'Client fidèle du vendredi et samedi soir. Toujours installé Table 1.',
    },
    {
      code_client: 'HAB-KPR-002', nom_complet: 'M. Armel Nkounkou', telephone: '+242 05 534 78 21',
      // Before bill ADD-KPR-102 (12 000, 7 000 paid), on his tab: 42 000 consumed, 37 000 paid in all.
      preference: 'Poulet DG + vin rouge frais', date_visite: '28/11/2026', plafond_ardoise: 25000,
      montant_attendu: 30000, montant_verse: 30000, statut: 'Ardoise en cours',
      observations: 'Règle systématiquement son ardoise en début de semaine par Mobile Money.',
    },
    {
      code_client: 'HAB-KPR-003', nom_complet: 'Maman Poto-Poto', telephone: '+242 06 958 40 16',
      preference: 'Ndolè crevettes + jus gingembre', date_visite: '29/11/2026', plafond_ardoise: 15000,
      montant_attendu: 28000, montant_verse: 28000, statut: 'À jour',
      observations: 'Commande souvent 4 plats à emporter le dimanche pour sa famille.',
    },
  ],
};

const module4: DefinitionModule = {
  id: 'module4',
  nom: 'Casiers, marché et fournisseurs',
  nomCourt: 'Casiers & Marché',
  icone: 'camion',
  table: 'appro_casiers',
  objetCentral: 'Livraison / Marché',
  champs: [
    champ('reference_appro', 'N° bon appro', 'texte', { auto: codeAuto('APP'), unique: true }),
    date('date_appro', 'Date livraison'),
    champ('fournisseur', 'Dépôt / Marché', 'texte', long),
    champ('type_appro', 'Type achat', 'select', {
      options: ['Casiers boissons', 'Poissons & Viandes', 'Vivres & Condiments', 'Charbon & Gaz', 'Glace & Consignes'],
    }),
    champ('designation', 'Détail livraison', 'texte', long),
    champ('quantite', 'Quantité / Casiers', 'entier'),
    // The article a delivery restocks, and how many units it brings (crates turned into bottles when empty).
    champ('code_produit', 'Article reçu', 'reference', { reference: 'carte_boissons', obligatoire: false }),
    champ('unites_recues', 'Unités reçues', 'entier', { obligatoire: false }),
    champ('prix_unitaire', 'Prix achat', 'montant'),
    calcule('montant_total', 'Total achat', total),
    champ('montant_verse', 'Montant payé', 'montant'),
    // How and when the supplier was paid: the close of that evening counts it out of the drawer.
    champ('mode_paiement', 'Mode paiement', 'select', { options: MODES_PAIEMENT, obligatoire: false }),
    champ('date_paiement', 'Date paiement', 'date', { auto: aujourdhui, obligatoire: false }),
    calcule('reste_a_payer', 'Reste fournisseur', (v) => positif(total(v) - nombre(v.montant_verse))),
    champ('casiers_vides', 'Casiers rendus', 'entier'),
    champ('statut', 'Statut appro', 'statut', { options: ['Réceptionné', 'Soldé', 'Acompte', 'Commandé'] }),
    notes('Consignes et fraîcheur'),
  ],
  colonnes: ['reference_appro', 'date_appro', 'fournisseur', 'type_appro', 'quantite', 'montant_total'],
  triDefaut: { colonne: 'date_appro', sens: 'desc' },
  dateDeSoiree: true,
  indicateurs: [
    { libelle: 'Total total achat', estMontant: true, formule: somme('montant_total') },
    { libelle: 'Reste à recouvrer', estMontant: true, formule: somme('reste_a_payer') },
    { libelle: 'Casiers & Marché (Réceptionné)', formule: compteStatut('Réceptionné') },
    { libelle: 'Total casiers & marché', formule: compteTout },
  ],
  documents: [doc('bon-casiers-a4', 'Relevé livraisons et consignes casiers A4')],
  parametres: [],
  exemples: [
    {
      reference_appro: 'APP-KPR-201', date_appro: '28/11/2026', fournisseur: 'Dépôt Brasseries du Congo — Plateau',
      type_appro: 'Casiers boissons', designation: '15 casiers bières assorties + 5 casiers sucreries', quantite: 20,
      prix_unitaire: 7800, montant_verse: 156000, mode_paiement: 'Espèces', date_paiement: '28/11/2026',
      casiers_vides: 20, statut: 'Soldé',
      observations: '20 casiers vides échangés sur place, 0 casse, consignes à jour.',
    },
    {
      reference_appro: 'APP-KPR-202', date_appro: '28/11/2026', fournisseur: 'Mama Céleste, poissonnière du marché Total',
      type_appro: 'Poissons & Viandes', designation: 'Carton poissons frais capitaine et bar + poulets', quantite: 25,
      prix_unitaire: 2400, montant_verse: 60000, mode_paiement: 'MTN Mobile Money', date_paiement: '28/11/2026',
      casiers_vides: 0, statut: 'Réceptionné',
      observations: 'Poissons nettoyés, écaillés et mis en marinade dès 10h pour le barbecue.',
    },
    {
      reference_appro: 'APP-KPR-203', date_appro: '27/11/2026', fournisseur: 'Fournisseur Charbon Quartier',
      type_appro: 'Charbon & Gaz', designation: 'Sacs de charbon dur spécial braise + 2 gaz', quantite: 5,
      prix_unitaire: 6500, montant_verse: 32500, mode_paiement: 'Espèces', date_paiement: '27/11/2026',
      casiers_vides: 0, statut: 'Soldé',
      observations: "Stock suffisant pour tout le week-end d'affluence.",
    },
  ],
};

const module5: DefinitionModule = {
  id: 'module5',
  nom: 'Équipe, soirées et caisse du soir',
  nomCourt: 'Caisse Soir',
  icone: 'banque',
  table: 'caisse_maquis',
  objetCentral: 'Opération caisse maquis',
  champs: [
    champ('reference_mvt', 'Réf. caisse', 'texte', { auto: codeAuto('CAI'), unique: true }),
    date('date_mvt', 'Date soirée'),
    champ('type_mouvement', 'Type mouvement', 'select', { options: ['Entrée', 'Sortie', 'Paie équipe', 'Animation / Soirée'] }),
    champ('designation', 'Libellé opération', 'texte', long),
    champ('responsable', 'Serveuse / Gérante', 'texte', { auteur: true }),
    champ('mode_paiement', 'Mode paiement', 'select', { options: MODES_PAIEMENT }),
    champ('montant_mvt', 'Montant', 'montant'),
    champ('statut', 'Statut caisse', 'statut', { options: ['Validé', 'Clôturé', 'En cours', 'À vérifier'] }),
    notes('Bilan soirée et notes'),
  ],
  colonnes: ['reference_mvt', 'date_mvt', 'type_mouvement', 'designation', 'montant_mvt', 'statut'],
  triDefaut: { colonne: 'date_mvt', sens: 'desc' },
  dateDeSoiree: true,
  indicateurs: [
    {
      libelle: 'Total entrées',
      estMontant: true,
      formule: (fs) => somme('montant_mvt')(fs.filter(estEntree)),
    },
    {
      libelle: 'Total sorties',
      estMontant: true,
      formule: (fs) => somme('montant_mvt')(fs.filter((f) => !estEntree(f))),
    },
    {
      libelle: 'Solde net',
      estMontant: true,
      formule: (fs) =>
        fs.reduce((s, f) => (estAnnulee(f, [ANNULEE]) ? s : s + signeMouvement(f) * nombre(f.montant_mvt)), 0),
    },
    { libelle: 'Caisse Soir (Validé)', formule: compteStatut('Validé') },
  ],
  documents: [doc('cloture-caisse-maquis', 'Fiche de clôture de caisse du soir A4')],
  // Money in and money out: the total is the net, as "Solde net" counts it.
  totaux: { signe: signeMouvement },
  parametres: [],
  exemples: [
    {
      reference_mvt: 'CAI-KPR-401', date_mvt: '28/11/2026', type_mouvement: 'Entrée',
      designation: 'Recette globale service samedi soir (bar + braise)', responsable: 'Gérante (Caisse principale)',
      mode_paiement: 'Espèces', montant_mvt: 245000, statut: 'Clôturé',
      observations: 'Très forte affluence samedi soir : 18 poissons braisés et 6 casiers vendus.',
    },
    {
      reference_mvt: 'CAI-KPR-402', date_mvt: '28/11/2026', type_mouvement: 'Paie équipe',
      designation: 'Per diem samedi (2 serveuses + 1 braiseur + plonge)', responsable: 'Gérante',
      mode_paiement: 'Espèces', montant_mvt: 28000, statut: 'Validé',
      observations: 'Payé en fin de service à 01h00 après rangement complet de la terrasse.',
    },
    {
      reference_mvt: 'CAI-KPR-403', date_mvt: '27/11/2026', type_mouvement: 'Animation / Soirée',
      designation: 'Cachet DJ ambiance cabaret vendredi soir', responsable: 'DJ Kiki la Rumba',
      mode_paiement: 'MTN Mobile Money', montant_mvt: 25000, statut: 'Validé',
      observations: 'Animation rumba et ndombolo 19h-00h, belle fidélisation des tables.',
    },
  ],
};

// ---------- regulars' tabs ----------

export const MODE_ARDOISE = 'Ardoise habitué';
export const STATUT_ARDOISE = 'Ardoise';

/** A bill on a regular's tab: all of it (the tab as its mode), or its rest (status "Ardoise"). */
export const surArdoise = (addition: Valeurs) =>
  texteOuVide(addition.mode_reglement) === MODE_ARDOISE || texteOuVide(addition.statut) === STATUT_ARDOISE;

const nomReplie = (t: unknown) => normaliser(texteOuVide(t)).replace(/\s+/g, ' ');

/** Records whose display reference is `nom`, case, accents and spaces folded. */
export function fichesNommees(fiches: readonly Valeurs[], nom: unknown): Valeurs[] {
  const cherche = nomReplie(nom);
  return cherche === '' ? [] : fiches.filter((f) => nomReplie(referenceAffichage(f)) === cherche);
}

/** The one regular a bill names; a name no regular or two regulars hold names nobody. */
export function habitueNomme(habitues: readonly Valeurs[], nom: unknown): Valeurs | undefined {
  const trouves = fichesNommees(habitues, nom);
  return trouves.length === 1 ? trouves[0] : undefined;
}

/** Display date as a sortable key (AAAAMMJJ). */
const cleDate = (d: unknown) => texteOuVide(d).split('/').reverse().join('');

export interface CompteHabitue {
  /** The bills on the regular's tab, not cancelled, oldest first, with their computed amounts. */
  additions: Valeurs[];
  consomme: number;
  /** Paid on those bills, at the table or later. */
  regle: number;
}

/** Each regular's tab bills, read from the bills: the one place that ties a bill to a regular. */
export function comptesHabitues(habitues: readonly Valeurs[], additions: readonly Valeurs[]): Map<Valeurs, CompteHabitue> {
  const comptes = new Map<Valeurs, CompteHabitue>(habitues.map((h) => [h, { additions: [], consomme: 0, regle: 0 }]));
  const parNom = new Map<string, Valeurs | null>();
  for (const h of habitues) {
    const cle = nomReplie(referenceAffichage(h));
    parNom.set(cle, parNom.has(cle) ? null : h);
  }
  const triees = additions
    .filter((a) => !estAnnulee(a) && surArdoise(a))
    .map((a) => calculerChamps(module2, a))
    .sort((a, b) => cleDate(a.date_vente).localeCompare(cleDate(b.date_vente)) || texteOuVide(a.cree_le).localeCompare(texteOuVide(b.cree_le)));
  for (const a of triees) {
    const h = parNom.get(nomReplie(a.client_nom));
    if (!h) continue;
    const c = comptes.get(h)!;
    const total = nombre(a.montant_total);
    c.additions.push(a);
    c.consomme += total;
    c.regle += total - nombre(a.reste_a_payer);
  }
  return comptes;
}

// Statuses that say where the tab stands follow it; the owner's own ("VIP Fidèle") stay.
const STATUTS_SELON_ARDOISE: Readonly<Record<string, (du: boolean) => string>> = {
  'À jour': (du) => (du ? 'Ardoise en cours' : 'À jour'),
  'Ardoise en cours': (du) => (du ? 'Ardoise en cours' : 'À jour'),
  'À relancer': (du) => (du ? 'À relancer' : 'À jour'),
};

/** Regulars with their tab bills added to the figures stored on them (an opening balance). */
function habituesAvecArdoises(habitues: readonly Valeurs[], sources: Readonly<Record<string, readonly Valeurs[]>>): Valeurs[] {
  const comptes = comptesHabitues(habitues, sources[module2.table] ?? []);
  return habitues.map((h) => {
    const c = comptes.get(h)!;
    const v = calculerChamps(module3, {
      ...h,
      montant_attendu: nombre(h.montant_attendu) + c.consomme,
      montant_verse: nombre(h.montant_verse) + c.regle,
    });
    const suivre = STATUTS_SELON_ARDOISE[texteOuVide(h.statut)];
    if (suivre) v.statut = suivre(nombre(v.reste_a_payer) > 0);
    return v;
  });
}

// ---------- stock that follows the sales and deliveries ----------

/** A delivery ordered but not received yet brings nothing to the shelf. */
const STATUT_COMMANDE = 'Commandé';
const TYPE_CASIERS = 'Casiers boissons';

/** Bottles in one crate of an article's format; an article sold by the crate counts crates. */
const BOUTEILLES_PAR_CASIER: Readonly<Record<string, number>> = { 'Bouteille 65 cl': 12, 'Bouteille 33 cl': 24 };

/**
 * The units a delivery brings to its article: "Unités reçues" when typed; else, for crates of
 * drinks, its crates times the bottles of the article's format; else its quantity.
 */
export function unitesLivrees(appro: Valeurs, article: Valeurs): number {
  if (texteOuVide(appro.unites_recues).trim() !== '') return nombre(appro.unites_recues);
  const par = appro.type_appro === TYPE_CASIERS ? (BOUTEILLES_PAR_CASIER[texteOuVide(article.conditionnement)] ?? 1) : 1;
  return nombre(appro.quantite) * par;
}

/** Finds the article a bill or delivery names: by its code, else by its name when one article holds it. */
export function trouveurArticles(articles: readonly Valeurs[]): (nom: unknown) => Valeurs | undefined {
  const parCode = new Map<string, Valeurs>();
  for (const a of articles) {
    const code = texteOuVide(a.code_produit).trim();
    if (code !== '' && !parCode.has(code)) parCode.set(code, a);
  }
  return (nom) => parCode.get(texteOuVide(nom).trim()) ?? habitueNomme(articles, nom);
}

export interface MouvementStock {
  article: Valeurs;
  /** The instant it was recorded (the bill's or delivery's creation). */
  le: string;
  /** Units in (a delivery) or out (negative, a sale). */
  quantite: number;
  source: Valeurs;
}

/**
 * What moved the articles' stock: each sold line of a bill not cancelled takes its quantity out,
 * each delivery received that names an article brings its units in. A cancelled bill, a removed
 * line or a deleted record simply stops counting.
 */
export function mouvementsStock(articles: readonly Valeurs[], additions: readonly Valeurs[], appros: readonly Valeurs[]): MouvementStock[] {
  const trouver = trouveurArticles(articles);
  const mouvements: MouvementStock[] = [];
  for (const a of additions) {
    if (estAnnulee(a)) continue;
    for (const l of lignesDeVente(a)) {
      const article = trouver(l.code_produit);
      if (article) mouvements.push({ article, le: texteOuVide(a.cree_le), quantite: -l.quantite, source: a });
    }
  }
  for (const p of appros) {
    if (p.statut === STATUT_COMMANDE || texteOuVide(p.code_produit).trim() === '') continue;
    const article = trouver(p.code_produit);
    if (article) mouvements.push({ article, le: texteOuVide(p.cree_le), quantite: unitesLivrees(p, article), source: p });
  }
  return mouvements;
}

/** When an article's stock was last counted. */
export const instantCompte = (article: Valeurs) => instantReleve(article, CLE_COMPTE);

/** Whether a movement came after its article's last count (and so moves the stock shown). */
export const apresCompte = (m: MouvementStock) => m.le !== '' && m.le >= instantCompte(m.article);

/** Articles with their last count moved by the sales and deliveries since; nothing is written to them. */
function articlesAvecStock(articles: readonly Valeurs[], sources: Readonly<Record<string, readonly Valeurs[]>>): Valeurs[] {
  const depuis = new Map<Valeurs, number>();
  for (const m of mouvementsStock(articles, sources[module2.table] ?? [], sources[module4.table] ?? [])) {
    if (apresCompte(m)) depuis.set(m.article, (depuis.get(m.article) ?? 0) + m.quantite);
  }
  return articles.map((a) => ({ ...a, quantite_stock: nombre(a.quantite_stock) + (depuis.get(a) ?? 0) }));
}

/** The registers in their visible order (menus, bottom bar, home, backup payloads). */
export const catalogue: readonly DefinitionModule[] = [module1, module2, module3, module4, module5];

// ---------- look-ups ----------

export function moduleParId(id: string): DefinitionModule | undefined {
  return catalogue.find((m) => m.id === id);
}

export function moduleParTable(table: string): DefinitionModule | undefined {
  return catalogue.find((m) => m.table === table);
}

export const tablesModules: readonly string[] = catalogue.map((m) => m.table);

const CLES_REFERENCE = ['nom_complet', 'designation', 'code_client', 'code_produit'];

/** The record's name in reference fields, action-sheet titles and one-record deletions. */
export function referenceAffichage(fiche: Valeurs): string {
  for (const cle of CLES_REFERENCE) {
    const v = texteOuVide(fiche[cle]).trim();
    if (v !== '') return v;
  }
  return texteOuVide(fiche.id);
}
