// A year of a busy maquis, deterministic from a seed: bills over 360 evenings with realistic payment
// shares, regulars with tabs, articles, crate deliveries, till operations and the chained journal
// entries that go with them. Writes straight into the page's database through its own store.
import { moduleParId } from '../../web/engine/catalogue';
import { calculerChamps, type Valeurs } from '../../web/engine/modele';
import { totalLignes, type LigneAddition } from '../../web/engine/lignes';
import { dateAffichage } from '../../web/engine/valeurs';
import { db, type EntreeJournal, type Fiche } from '../../web/store/base';
import { empreinteEntree, HASH_INITIAL } from '../../web/store/journal';

export interface TailleAnnee {
  additions: number;
  habitues: number;
  articles: number;
  livraisons: number;
  caisse: number;
  journal: number;
  soirees: number;
}

/** The year of the issue: some 100 bills an evening. */
export const ANNEE: TailleAnnee = { additions: 36000, habitues: 400, articles: 300, livraisons: 1500, caisse: 3000, journal: 100000, soirees: 360 };

/** The same bar at `additions` bills: the other registers and the journal in proportion, the same regulars and menu. */
export function proportion(additions: number): TailleAnnee {
  const k = additions / ANNEE.additions;
  return {
    ...ANNEE,
    additions,
    livraisons: Math.round(ANNEE.livraisons * k),
    caisse: Math.round(ANNEE.caisse * k),
    journal: Math.round(ANNEE.journal * k),
    soirees: Math.max(14, Math.round(ANNEE.soirees * k)),
  };
}

/** mulberry32: small, fast and the same sequence on every run for one seed. */
function aleatoire(graine: number) {
  let a = graine >>> 0;
  const suivant = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    suivant,
    entier: (n: number) => Math.floor(suivant() * n),
    choix: <T>(xs: readonly T[]) => xs[Math.floor(suivant() * xs.length)],
    /** Picks by weight: [[value, weight], …]. */
    pondere: <T>(xs: readonly (readonly [T, number])[]) => {
      let r = suivant() * xs.reduce((s, [, p]) => s + p, 0);
      for (const [v, p] of xs) if ((r -= p) < 0) return v;
      return xs[xs.length - 1][0];
    },
  };
}

const PRENOMS = ['Armel', 'Grâce', 'Prisca', 'Bébert', 'Céleste', 'Junior', 'Rodrigue', 'Mireille', 'Fabrice', 'Nadège', 'Hervé', 'Sylvie', 'Chancel', 'Ornella', 'Déo', 'Gloria'];
const NOMS = ['Nkounkou', 'Mabiala', 'Moukoko', 'Ngoma', 'Bouanga', 'Massamba', 'Samba', 'Loemba', 'Makaya', 'Tchicaya', 'Mavoungou', 'Ibara'];
const SURNOMS = ['Tonton', 'Maman', 'Papa', 'Grand', 'Petit', 'Tantine', 'Le Colonel', 'Doyen'];
const PLATS = ['Poisson braisé', 'Poulet DG', 'Ndolè crevettes', 'Côte de bœuf', 'Brochettes de chèvre', 'Saka-saka', 'Bière glacée 65 cl', 'Jus de gingembre', 'Coca 33 cl', 'Vin rouge carafe', 'Plantain frit', 'Manioc', 'Eau minérale 1,5 l', 'Maboké de poisson'];
const FOURNISSEURS = ['Dépôt Brasseries du Congo — Plateau', 'Mama Céleste, poissonnière du marché Total', 'Fournisseur Charbon Quartier', 'Boucherie du Rond-Point', 'Glacière Moungali'];
const SERVEUSES = ['Grâce', 'Prisca', 'Mireille', 'Nadège', 'Gloria'];
// Shares of the bills by payment mode: cash first, then the mobile wallets, then tabs.
const MODES: readonly (readonly [string, number])[] = [
  ['Espèces', 52], ['MTN Mobile Money', 20], ['Airtel Money', 10], ['Orange Money', 4], ['Wave', 4], ['Ardoise habitué', 10],
];

const MODULES = {
  articles: moduleParId('module1')!,
  additions: moduleParId('module2')!,
  habitues: moduleParId('module3')!,
  livraisons: moduleParId('module4')!,
  caisse: moduleParId('module5')!,
};

type Evenement = { table: string; fiche: Fiche; modifications: number };

/**
 * Writes the year ending on `reference`'s evening into the page's database; returns the counts
 * written. Registers and journal are cleared first. Same seed, size and reference: same records.
 */
export async function ecrireAnnee(taille: TailleAnnee, graine = 2026, reference = new Date()): Promise<Record<string, number>> {
  const r = aleatoire(graine);
  const debutPreparation = performance.now();
  const pad = (n: number, l: number) => String(n).padStart(l, '0');
  const jour = (decalage: number) => new Date(reference.getFullYear(), reference.getMonth(), reference.getDate() + decalage);
  const affichage = (d: Date) => dateAffichage(d.getDate(), d.getMonth() + 1, d.getFullYear());
  const enveloppe = (id: string, instant: Date, valeurs: Valeurs, m: keyof typeof MODULES, version = 1): Fiche => ({
    ...calculerChamps(MODULES[m], valeurs),
    id,
    op_uuid: `op-${id}-${version}`,
    version_enregistrement: version,
    cree_le: instant.toISOString(),
    modifie_le: instant.toISOString(),
    est_exemple: false,
    est_formation: false,
  });
  // Instants of an evening: 18:00 to 02:00, never after `reference` on the last evening.
  const instantSoir = (debut: Date, dernier: boolean) => {
    const ms = debut.getTime() + 18 * 3600e3 + r.entier(8 * 3600e3);
    return new Date(dernier ? Math.min(ms, reference.getTime() - r.entier(3600e3)) : ms);
  };

  const debutAnnee = jour(-taille.soirees + 1);
  const articles: Fiche[] = Array.from({ length: taille.articles }, (_, i) => {
    const categorie = r.choix(MODULES.articles.champs.find((c) => c.cle === 'categorie')!.options!);
    return enveloppe(`art-${pad(i, 4)}`, new Date(debutAnnee.getTime() + i * 1000), {
      code_produit: `PRD-${pad(i + 1, 4)}`,
      designation: `${PLATS[i % PLATS.length]}${i >= PLATS.length ? ` n°${Math.floor(i / PLATS.length) + 1}` : ''}`,
      categorie,
      conditionnement: r.choix(MODULES.articles.champs.find((c) => c.cle === 'conditionnement')!.options!),
      quantite_stock: r.entier(80),
      seuil_alerte: 5 + r.entier(10),
      prix_unitaire: 500 + r.entier(24) * 250,
      date_maj: affichage(jour(-r.entier(30))),
      statut: r.pondere([['Disponible', 85], ['Stock bas', 8], ['Épuisé', 4], ['Sur commande', 3]]),
    }, 'articles');
  });
  const nomsHabitues: string[] = [];
  const habitues: Fiche[] = Array.from({ length: taille.habitues }, (_, i) => {
    const nom = `${r.choix(SURNOMS)} ${r.choix(PRENOMS)} ${r.choix(NOMS)}${i >= 300 ? ` ${i}` : ''}`;
    nomsHabitues.push(nom);
    const attendu = 5000 + r.entier(300) * 1000;
    const ardoise = r.suivant() < 0.35 ? r.entier(40) * 1000 : 0;
    return enveloppe(`hab-${pad(i, 4)}`, new Date(debutAnnee.getTime() + 600e3 + i * 1000), {
      code_client: `CLI-${pad(i + 1, 4)}`,
      nom_complet: nom,
      telephone: `+242 0${r.choix([5, 6])} ${pad(r.entier(1000), 3)} ${pad(r.entier(100), 2)} ${pad(r.entier(100), 2)}`,
      preference: r.choix(PLATS),
      date_visite: affichage(jour(-r.entier(60))),
      plafond_ardoise: r.suivant() < 0.8 ? 10000 + r.entier(9) * 5000 : 0,
      montant_attendu: attendu,
      montant_verse: Math.max(0, attendu - ardoise),
      statut: ardoise > 0 ? r.pondere([['Ardoise en cours', 80], ['À relancer', 20]]) : r.pondere([['À jour', 80], ['VIP Fidèle', 20]]),
    }, 'habitues');
  });

  // Per evening: its share of bills, deliveries and till operations, created in time order.
  const evenements: Evenement[] = [];
  const parSoir = (total: number, s: number) => Math.floor(((s + 1) * total) / taille.soirees) - Math.floor((s * total) / taille.soirees);
  let nAdd = 0;
  let nLiv = 0;
  let nCai = 0;
  for (let s = 0; s < taille.soirees; s++) {
    const debut = jour(s - taille.soirees + 1);
    const date = affichage(debut);
    const dernier = s === taille.soirees - 1;
    const soir: Evenement[] = [];
    for (let k = parSoir(taille.additions, s); k > 0; k--, nAdd++) {
      const mode = r.pondere(MODES);
      let quantite = 1 + r.entier(6);
      let prix = 500 + r.entier(20) * 250;
      // Most bills are a table's order: one to four articles of the menu, a few of each.
      const lignes: LigneAddition[] = [];
      if (articles.length > 0 && r.suivant() < 0.8)
        for (let n = 1 + r.entier(4); n > 0; n--) {
          const a = articles[r.entier(articles.length)];
          lignes.push({ code_produit: String(a.code_produit), quantite: 1 + r.entier(4), prix_unitaire: Number(a.prix_unitaire), designation: String(a.designation) });
        }
      if (lignes.length) [quantite, prix] = [1, totalLignes(lignes)];
      const total = quantite * prix;
      const annulee = r.suivant() < 0.02;
      const enService = dernier && r.suivant() < 0.3;
      const verse = mode === 'Ardoise habitué' ? r.entier(Math.floor(total / 500)) * 500 : total;
      const client = mode === 'Ardoise habitué' || r.suivant() < 0.25 ? r.choix(nomsHabitues) : r.choix(['Client de passage', 'Table anonyme', `${r.choix(PRENOMS)} et ses amis`]);
      const statut = annulee ? 'Annulé' : enService ? 'En service' : verse < total ? 'Ardoise' : 'Payé';
      soir.push({
        table: 'tables_additions',
        modifications: 0,
        fiche: enveloppe(`add-${pad(nAdd, 6)}`, instantSoir(debut, dernier), {
          numero_ticket: `TAB-${debut.getFullYear()}-${pad(nAdd + 1, 6)}`,
          date_vente: date,
          numero_table: r.choix(MODULES.additions.champs.find((c) => c.cle === 'numero_table')!.options!),
          client_nom: client,
          code_produit: articles[r.entier(articles.length)]?.code_produit ?? '',
          serveuse: r.choix(SERVEUSES),
          quantite,
          prix_unitaire: prix,
          montant_verse: verse,
          mode_reglement: mode,
          statut,
          observations: r.suivant() < 0.15 ? `${quantite} × ${r.choix(PLATS)}, ${r.choix(['bien pimenté', 'sans oignon', 'à emporter', 'servi en terrasse'])}.` : '',
          ...(lignes.length ? { lignes } : {}),
        }, 'additions'),
      });
    }
    for (let k = parSoir(taille.livraisons, s); k > 0; k--, nLiv++) {
      const quantite = 1 + r.entier(25);
      const prix = 1500 + r.entier(30) * 250;
      soir.push({
        table: 'appro_casiers',
        modifications: 0,
        fiche: enveloppe(`liv-${pad(nLiv, 5)}`, new Date(debut.getTime() + 9 * 3600e3 + r.entier(6 * 3600e3)), {
          reference_appro: `APP-${debut.getFullYear()}-${pad(nLiv + 1, 5)}`,
          date_appro: date,
          fournisseur: r.choix(FOURNISSEURS),
          type_appro: r.choix(MODULES.livraisons.champs.find((c) => c.cle === 'type_appro')!.options!),
          designation: `${quantite} ${r.choix(['casiers bières assorties', 'cartons poissons frais', 'sacs de charbon', 'pains de glace'])}`,
          quantite,
          prix_unitaire: prix,
          montant_verse: r.suivant() < 0.8 ? quantite * prix : Math.floor((quantite * prix) / 2),
          casiers_vides: r.entier(quantite + 1),
          statut: r.pondere([['Réceptionné', 40], ['Soldé', 45], ['Acompte', 10], ['Commandé', 5]]),
        }, 'livraisons'),
      });
    }
    for (let k = parSoir(taille.caisse, s); k > 0; k--, nCai++) {
      const type = r.pondere([['Entrée', 45], ['Sortie', 30], ['Paie équipe', 15], ['Animation / Soirée', 10]]);
      soir.push({
        table: 'caisse_maquis',
        modifications: 0,
        fiche: enveloppe(`cai-${pad(nCai, 5)}`, instantSoir(debut, dernier), {
          reference_mvt: `CAI-${debut.getFullYear()}-${pad(nCai + 1, 5)}`,
          date_mvt: date,
          type_mouvement: type,
          designation: type === 'Entrée' ? 'Recette du service (bar + braise)' : type === 'Sortie' ? 'Achat glace et condiments' : type === 'Paie équipe' ? 'Per diem serveuses et braiseur' : 'Cachet DJ ambiance',
          responsable: r.choix(['Gérante', ...SERVEUSES]),
          mode_paiement: r.pondere(MODES.slice(0, 5)),
          montant_mvt: 5000 + r.entier(60) * 2500,
          statut: dernier ? 'En cours' : r.pondere([['Validé', 60], ['Clôturé', 35], ['À vérifier', 5]]),
        }, 'caisse'),
      });
    }
    soir.sort((a, b) => (a.fiche.cree_le < b.fiche.cree_le ? -1 : a.fiche.cree_le > b.fiche.cree_le ? 1 : 0));
    evenements.push(...soir);
  }

  // The journal: one creation per record, the rest spread as later changes of the bills and till.
  const creations = articles.length + habitues.length + evenements.length;
  let restant = Math.max(0, taille.journal - creations);
  const modifiables = evenements.filter((e) => e.table === 'tables_additions' || e.table === 'caisse_maquis');
  for (let i = 0; i < modifiables.length && restant > 0; i++) {
    const n = Math.min(restant, Math.round(restant / (modifiables.length - i)));
    modifiables[i].modifications = n;
    restant -= n;
  }
  const journal: EntreeJournal[] = [];
  let precedent = HASH_INITIAL;
  let dernierMs = 0;
  const journaliser = (ms: number, action: string, cible: string, details: string) => {
    dernierMs = Math.max(ms, dernierMs + 1);
    const base = { horodatage: new Date(dernierMs).toISOString(), utilisateur: r.choix(['gerante', 'gerante', 'grace', 'prisca']), action, cible, details, hash_precedent: precedent };
    precedent = empreinteEntree(base);
    journal.push({ id: `jr-${pad(journal.length, 7)}`, ...base, hash_courant: precedent });
  };
  for (const f of articles) journaliser(Date.parse(f.cree_le), 'CREATION', `carte_boissons:${f.id}`, 'version=1');
  for (const f of habitues) journaliser(Date.parse(f.cree_le), 'CREATION', `clients_habitues:${f.id}`, 'version=1');
  for (const e of evenements) {
    const ms = Date.parse(e.fiche.cree_le);
    journaliser(ms, 'CREATION', `${e.table}:${e.fiche.id}`, 'version=1');
    for (let v = 0; v < e.modifications; v++) journaliser(ms + (v + 1) * 60e3, 'MODIFICATION', `${e.table}:${e.fiche.id}`, `version=${v + 2}`);
    if (e.modifications > 0) {
      const ms2 = ms + e.modifications * 60e3;
      e.fiche.version_enregistrement = e.modifications + 1;
      e.fiche.op_uuid = `op-${e.fiche.id}-${e.fiche.version_enregistrement}`;
      e.fiche.modifie_le = new Date(Math.min(ms2, reference.getTime())).toISOString();
    }
  }

  const parTable: Record<string, Fiche[]> = { carte_boissons: articles, clients_habitues: habitues, tables_additions: [], appro_casiers: [], caisse_maquis: [] };
  for (const e of evenements) parTable[e.table].push(e.fiche);
  const preparation = Math.round(performance.now() - debutPreparation);
  await db.transaction('rw', [...Object.keys(parTable).map((t) => db.module(t)), db.journal], async () => {
    for (const [t, fiches] of Object.entries(parTable)) {
      await db.module(t).clear();
      for (let i = 0; i < fiches.length; i += 5000) await db.module(t).bulkPut(fiches.slice(i, i + 5000));
    }
    await db.journal.clear();
    for (let i = 0; i < journal.length; i += 10000) await db.journal.bulkAdd(journal.slice(i, i + 10000));
  });
  return { ...Object.fromEntries(Object.entries(parTable).map(([t, f]) => [t, f.length])), journal: journal.length, preparation_ms: preparation };
}
