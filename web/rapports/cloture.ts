// The "Clôture du soir" report as a document description: pure, tested without pdfmake.
import type { DescriptionRapport, SectionRapport } from '../documents/description';
import type { Structure } from '../profile/structure';
import { texteOuVide } from '../texte';
import { formaterMontant, nombre } from '../engine/valeurs';
import { signeMouvement } from '../engine/catalogue';
import type { EntreeJournal } from '../store/base';
import { remisesDuSoir, lignesRemise, type Remise } from './remises';
import { ACHATS, ADDITIONS, ARTICLES, CAISSE, clotureDuSoir, COUPURE_DEFAUT, libelle, type Cloture, type Registres } from './soiree';
import { lignesEspeces, tiroirDuSoir, type Tiroir } from './tiroir';

export const TITRE_CLOTURE = 'Clôture du soir';

/** cloture-soir-AAAA-MM-JJ.pdf: sorts by date in a folder. */
export function nomFichierCloture(jour: string): string {
  const [j, m, a] = jour.split('/');
  return `cloture-soir-${a}-${m}-${j}.pdf`;
}

/** The close with its drawer and each waiter's hand-over. */
export type ClotureCaisse = Cloture & { tiroir: Tiroir; remises: Remise[] };

export function clotureCaisse(r: Registres, journal: readonly EntreeJournal[], jour: string, coupure = COUPURE_DEFAUT): ClotureCaisse {
  return { ...clotureDuSoir(r, journal, jour, coupure), tiroir: tiroirDuSoir(r, jour, coupure), remises: remisesDuSoir(r, jour, coupure) };
}

/** A two-column table of label and value rows whose last row is the total. */
function sectionRubriques(titre: string, lignes: [string, string][]): SectionRapport {
  return {
    titre,
    entetes: ['Rubrique', 'Montant'],
    lignes: lignes.slice(0, -1),
    ligneTotaux: lignes[lignes.length - 1],
    alignements: ['left', 'right'],
    largeursColonnes: ['68%', '32%'],
  };
}

/** Local time of a journal instant, HH:MM. */
function heure(horodatage: string): string {
  const d = new Date(horodatage);
  if (Number.isNaN(d.getTime())) return '';
  return `${String(d.getHours()).padStart(2, '0')}:${String(d.getMinutes()).padStart(2, '0')}`;
}

/**
 * `attente`: records waiting for the owner's choice, left out of every figure below; the report
 * names them first, so a short figure says why.
 */
export function descriptionCloture(c: ClotureCaisse, structure: Structure, attente: readonly { fiche: string; motif: string }[] = []): DescriptionRapport {
  const montant = (v: unknown) => formaterMontant(v, structure.devise);
  const e = c.encaissements;
  const ardoises = c.nouvellesArdoises;
  const t = c.tiroir;
  const enAttente: SectionRapport[] = attente.length
    ? [
        {
          titre: `Fiches en attente d'arbitrage (${attente.length}), hors chiffres`,
          entetes: ['Fiche', 'Motif'],
          lignes: attente.map((l) => [l.fiche, l.motif]),
          alignements: ['left', 'left'],
          largeursColonnes: ['45%', '55%'],
        },
      ]
    : [];
  const sections: SectionRapport[] = [
    ...enAttente,
    {
      titre: 'Encaissements par mode de paiement',
      entetes: [libelle(ADDITIONS, 'mode_reglement'), 'Paiements', libelle(ADDITIONS, 'montant_verse')],
      lignes: e.parMode.map((l) => [l.mode, String(l.nombre), montant(l.montant)]),
      ligneTotaux: ['TOTAL ENCAISSÉ', String(e.nombrePaiements), montant(e.total)],
      alignements: ['left', 'right', 'right'],
      largeursColonnes: ['50%', '18%', '32%'],
    },
    {
      titre: 'Règlements encaissés (ardoises et restes)',
      entetes: ['reference_mvt', 'designation', 'mode_paiement', 'montant_mvt'].map((k) => libelle(CAISSE, k)),
      lignes: e.reglements.map((f) => [
        texteOuVide(f.reference_mvt),
        texteOuVide(f.designation),
        texteOuVide(f.mode_paiement),
        montant(f.montant_mvt),
      ]),
      ligneTotaux: [`TOTAL (${e.reglements.length})`, '', '', montant(e.reglements.reduce((s, f) => s + nombre(f.montant_mvt), 0))],
      alignements: ['left', 'left', 'left', 'right'],
      largeursColonnes: ['24%', '36%', '18%', '22%'],
      vide: 'Aucun règlement encaissé ce soir.',
    },
    {
      titre: 'Additions du jour',
      entetes: ['Rubrique', 'Valeur'],
      lignes: [
        ['Additions servies (hors annulées)', String(e.nombreAdditions)],
        ['Additions annulées', String(e.nombreAnnulees)],
        ['Monnaie rendue', montant(e.monnaie)],
        ['Reste non encaissé du jour', montant(e.reste)],
      ],
      alignements: ['left', 'right'],
      largeursColonnes: ['68%', '32%'],
    },
    {
      titre: 'Nouvelles ardoises du jour',
      entetes: ['numero_ticket', 'client_nom', 'montant_verse', 'reste_a_payer'].map((k) => libelle(ADDITIONS, k)),
      lignes: ardoises.map(({ addition: f, parts: p }) => [
        texteOuVide(f.numero_ticket),
        texteOuVide(f.client_nom),
        p.paye > 0 ? `${montant(p.paye)} (${p.mode})` : montant(0),
        montant(p.ardoise),
      ]),
      ligneTotaux: [
        `TOTAL (${ardoises.length})`,
        '',
        montant(ardoises.reduce((s, a) => s + a.parts.paye, 0)),
        montant(ardoises.reduce((s, a) => s + a.parts.ardoise, 0)),
      ],
      alignements: ['left', 'left', 'right', 'right'],
      largeursColonnes: ['20%', '30%', '28%', '22%'],
      vide: 'Aucune nouvelle ardoise ce jour.',
    },
    {
      titre: 'Additions encore en service',
      entetes: ['numero_ticket', 'numero_table', 'client_nom', 'montant_total'].map((k) => libelle(ADDITIONS, k)),
      lignes: c.enService.map(({ addition: f, parts: p }) => [
        texteOuVide(f.numero_ticket),
        texteOuVide(f.numero_table),
        texteOuVide(f.client_nom),
        montant(p.total),
      ]),
      ligneTotaux: [`TOTAL (${c.enService.length})`, '', '', montant(c.enService.reduce((s, a) => s + a.parts.total, 0))],
      alignements: ['left', 'left', 'left', 'right'],
      largeursColonnes: ['20%', '26%', '32%', '22%'],
      vide: 'Aucune addition encore en service.',
    },
    {
      titre: 'Mouvements de caisse',
      entetes: ['reference_mvt', 'type_mouvement', 'designation', 'montant_mvt'].map((k) => libelle(CAISSE, k)),
      lignes: c.caisse.mouvements.map((f) => [
        texteOuVide(f.reference_mvt),
        texteOuVide(f.type_mouvement),
        texteOuVide(f.designation),
        montant(signeMouvement(f) * nombre(f.montant_mvt)),
      ]),
      alignements: ['left', 'left', 'left', 'right'],
      largeursColonnes: ['18%', '20%', '40%', '22%'],
      vide: 'Aucun mouvement de caisse ce jour.',
    },
    {
      titre: 'Caisse par mode de paiement',
      entetes: [libelle(ADDITIONS, 'mode_reglement'), 'Entrées', 'Dépenses caisse', 'Achats payés', 'Net'],
      lignes: t.parMode.map((l) => [l.mode, montant(l.entrees), montant(l.depenses), montant(l.achats), montant(l.net)]),
      ligneTotaux: [
        'SOLDE NET',
        montant(t.entrees),
        montant(t.parMode.reduce((s, l) => s + l.depenses, 0)),
        montant(t.parMode.reduce((s, l) => s + l.achats, 0)),
        montant(t.net),
      ],
      alignements: ['left', 'right', 'right', 'right', 'right'],
      largeursColonnes: ['28%', '18%', '18%', '18%', '18%'],
    },
    sectionRubriques('Espèces attendues en caisse', lignesEspeces(t, montant)),
    {
      titre: 'Achats du soir (livraisons et marché)',
      entetes: [
        ...['reference_appro', 'fournisseur', 'montant_total'].map((k) => libelle(ACHATS, k)),
        'Payé ce soir',
        libelle(ACHATS, 'mode_paiement'),
        libelle(ACHATS, 'reste_a_payer'),
      ],
      lignes: t.achats.map((a) => [
        texteOuVide(a.achat.reference_appro),
        texteOuVide(a.achat.fournisseur),
        montant(a.total),
        montant(a.payeCeSoir),
        a.payeCeSoir > 0 ? a.mode : '—',
        montant(a.reste),
      ]),
      ligneTotaux: [
        `TOTAL (${t.achats.length})`,
        '',
        montant(t.achats.reduce((s, a) => s + a.total, 0)),
        montant(t.achats.reduce((s, a) => s + a.payeCeSoir, 0)),
        '',
        montant(t.achats.reduce((s, a) => s + a.reste, 0)),
      ],
      alignements: ['left', 'left', 'right', 'right', 'left', 'right'],
      largeursColonnes: ['17%', '25%', '15%', '15%', '13%', '15%'],
      vide: 'Aucun achat ce soir.',
    },
    ...c.remises.map((x) => sectionRubriques(`${libelle(ADDITIONS, 'serveuse')} : ${x.serveuse}`, lignesRemise(x, montant))),
    {
      titre: 'Alertes stock',
      entetes: ['code_produit', 'designation', 'quantite_stock', 'seuil_alerte', 'statut'].map((k) => libelle(ARTICLES, k)),
      lignes: c.alertesStock.map((f) =>
        ['code_produit', 'designation', 'quantite_stock', 'seuil_alerte', 'statut'].map((k) => texteOuVide(f[k])),
      ),
      alignements: ['left', 'left', 'right', 'right', 'left'],
      largeursColonnes: ['17%', '37%', '14%', '14%', '18%'],
      vide: 'Aucun article en alerte stock.',
    },
    {
      titre: 'Suppressions du jour (journal d’audit)',
      entetes: ['Heure', 'Utilisateur', 'Registre', 'Enregistrements'],
      lignes: c.suppressions.map((s) => [heure(s.horodatage), s.utilisateur, s.registre, String(s.nombre)]),
      alignements: ['left', 'left', 'left', 'right'],
      largeursColonnes: ['12%', '24%', '46%', '18%'],
      vide: 'Aucune suppression enregistrée ce jour.',
    },
  ];
  return {
    titre: `${TITRE_CLOTURE} — ${c.jour}`,
    dateDocument: c.jour,
    structure,
    sections,
    densiteTableau: 'normal',
    signable: true,
    orientation: 'portrait',
  };
}
