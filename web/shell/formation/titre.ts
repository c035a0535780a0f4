// Certificates and diplomas: the title to issue, its A4 page and its file.
import { APPLICATION } from '../../application';
import { enregistrerFichier, type ResultatFichier } from '../../platform/fichiers';
import { imageSure } from '../../documents/images';
import { COULEURS, textePdf } from '../../documents/pagePdf';
import { definitionEnBase64 } from '../../documents/pdf';
import { texteErreur } from '../../texte';
import { EDITEUR } from '../editeur';
import { NOMBRE_QUESTIONS, SEUIL_REUSSITE } from './questions';

export interface TitreFormation {
  typeTitre: 'certificat' | 'diplome';
  apprenant: string;
  moduleNom?: string;
  note?: number;
  dateReussite: string;
  dateDelivrance: string;
  reference: string;
}

type Editeur = Pick<typeof EDITEUR, 'nom' | 'slogan' | 'telephoneSupport' | 'fonctionSignataire' | 'nomSignataire'> & {
  logo: string;
  signature: string;
  cachet: string;
};

type Noeud = Record<string, unknown>;

const LARGEUR_UTILE = 523;
const APPLI = `${APPLICATION.nom} (v${APPLICATION.version})`;

export const estDiplome = (t: TitreFormation) => t.typeTitre === 'diplome';

export function intituleTitre(t: TitreFormation): string {
  return estDiplome(t) ? 'DIPLÔME OFFICIEL VELMOR DE FIN DE FORMATION' : 'CERTIFICAT OFFICIEL DE RÉUSSITE DE MODULE';
}

export function declarationTitre(t: TitreFormation, nomEditeur: string = EDITEUR.nom): string {
  return estDiplome(t)
    ? `${nomEditeur} certifie que ${t.apprenant} a complété et réussi avec succès l'ensemble des ${NOMBRE_QUESTIONS} modules de la formation officielle à l'utilisation de l'application métier ${APPLI}.`
    : `${nomEditeur} certifie que ${t.apprenant} a réussi avec succès le module « ${t.moduleNom ?? ''} » de la formation officielle à l'utilisation de ${APPLICATION.nom}, avec la note vérifiée de ${t.note ?? 0}/20 (seuil requis : ${SEUIL_REUSSITE}/20).`;
}

/** The shorter sentence of the on-screen rendition. */
export function declarationCourte(t: TitreFormation): string {
  return estDiplome(t)
    ? `${EDITEUR.nom} certifie que ${t.apprenant} a réussi l'intégralité des ${NOMBRE_QUESTIONS} modules de formation à l'utilisation de ${APPLICATION.nom}.`
    : `${EDITEUR.nom} certifie que ${t.apprenant} a réussi le module « ${t.moduleNom ?? ''} » de ${APPLICATION.nom} avec la note vérifiée de ${t.note ?? 0}/20.`;
}

export function lignesTableau(t: TitreFormation): [string, string][] {
  return [
    ['Application métier', APPLI],
    estDiplome(t)
      ? ['Parcours validé', `Intégralité des ${NOMBRE_QUESTIONS} modules métier`]
      : ['Module validé', `${t.moduleNom ?? ''} — Note ${t.note ?? 0}/20`],
    ['Date de réussite / Date de délivrance', `${t.dateReussite} / ${t.dateDelivrance}`],
  ];
}

export function nomFichierTitre(t: TitreFormation): string {
  return `${estDiplome(t) ? 'Diplome' : 'Certificat'}-VELMOR-${t.reference}.pdf`;
}

/** An image node, or an empty one: only PNG or JPEG data URLs reach pdfmake, so no image can break a title. */
function image(url: string, fit: [number, number], extra: Noeud = {}): Noeud {
  return imageSure(url) ? { image: url, fit, ...extra } : { text: '', ...extra };
}

/** The A4 portrait page, function-free so it can travel to the PDF worker. */
export function definitionTitre(t: TitreFormation, e: Editeur = EDITEUR): Noeud {
  const c = COULEURS;
  const apprenant = textePdf(t.apprenant);
  const titre = { ...t, apprenant };
  const bloc = (text: string, fontSize: number, extra: Noeud = {}): Noeud => ({ text: textePdf(text), fontSize, ...extra });
  return {
    pageSize: 'A4',
    pageOrientation: 'portrait',
    pageMargins: [36, 32, 36, 40],
    info: { title: `${intituleTitre(t)} — ${apprenant}`, author: e.nom, subject: t.reference },
    defaultStyle: { fontSize: 10, color: c.texte },
    footer: {
      columns: [
        bloc(`${e.nom} — ${e.slogan} · ${e.telephoneSupport}`, 7.5, { color: c.pied }),
        bloc(`Réf. ${t.reference} · Page 1 / 1`, 7.5, { color: c.pied, alignment: 'right', width: 'auto' }),
      ],
      margin: [36, 8, 36, 14],
    },
    content: [
      {
        canvas: [
          { type: 'rect', x: 0, y: 0, w: 390, h: 8, color: c.marine },
          { type: 'rect', x: 390, y: 0, w: 133, h: 8, color: c.or },
        ],
        margin: [0, 0, 0, 16],
      },
      {
        columns: [
          {
            width: '*',
            stack: [
              bloc(e.nom, 16, { bold: true, color: c.marine }),
              bloc(e.slogan, 8.5, { italics: true, color: c.lieu }),
              bloc(`WhatsApp officiel : ${e.telephoneSupport}`, 8.5, { color: c.mentions, margin: [0, 3, 0, 0] }),
            ],
          },
          image(e.logo, [120, 60], { width: 130, alignment: 'center' }),
          {
            width: '*',
            alignment: 'right',
            stack: [
              bloc(`Réf. : ${t.reference}`, 9, { bold: true }),
              bloc(`Réussite : ${t.dateReussite}`, 8.5, { color: c.mentions }),
              bloc(`Délivré le : ${t.dateDelivrance}`, 8.5, { color: c.mentions }),
            ],
          },
        ],
        margin: [0, 0, 0, 14],
      },
      {
        canvas: [
          { type: 'line', x1: 0, y1: 0, x2: LARGEUR_UTILE, y2: 0, lineWidth: 1.8, lineColor: c.marine },
          { type: 'line', x1: 0, y1: 3, x2: LARGEUR_UTILE, y2: 3, lineWidth: 0.9, lineColor: c.or },
        ],
        margin: [0, 0, 0, 26],
      },
      bloc(intituleTitre(t), 17, { alignment: 'center', bold: true, color: c.marine, margin: [0, 0, 0, 14] }),
      bloc('Décerné à', 11, { alignment: 'center', color: c.pied, margin: [0, 0, 0, 6] }),
      bloc(apprenant, 20, { alignment: 'center', bold: true, color: c.texte, margin: [0, 0, 0, 18] }),
      bloc(declarationTitre(titre, e.nom), 11.5, { alignment: 'center', lineHeight: 1.5, margin: [24, 0, 24, 24] }),
      {
        table: {
          widths: ['*', '*'],
          body: lignesTableau(titre).map(([gauche, droite]) => [
            { text: textePdf(gauche), bold: true, fillColor: c.zebre },
            { text: textePdf(droite) },
          ]),
        },
        // Constants, not callbacks: the PDF engine turns them into pdfmake's layout functions.
        layout: {
          hLineWidth: 0.75,
          vLineWidth: 0.75,
          hLineColor: c.grille,
          vLineColor: c.grille,
          paddingLeft: 8,
          paddingRight: 8,
          paddingTop: 6,
          paddingBottom: 6,
        },
        margin: [24, 0, 24, 28],
      },
      {
        unbreakable: true,
        columns: [
          { width: '*', text: '' },
          {
            width: 270,
            alignment: 'center',
            stack: [
              bloc(`Fait à Brazzaville, le ${t.dateDelivrance}`, 9, { color: c.lieu, margin: [0, 0, 0, 4] }),
              bloc(`POUR ${e.nom}`, 8.5, { bold: true, color: c.marine }),
              bloc(e.fonctionSignataire, 12, { bold: true, color: c.texte, margin: [0, 2, 0, 8] }),
              {
                columns: [
                  { width: '*', text: '' },
                  image(e.signature, [118, 76], { width: 'auto' }),
                  image(e.cachet, [94, 94], { width: 'auto' }),
                  { width: '*', text: '' },
                ],
                columnGap: 10,
                margin: [0, 0, 0, 8],
              },
              { canvas: [{ type: 'line', x1: 20, y1: 0, x2: 250, y2: 0, lineWidth: 1.2, lineColor: c.or }], margin: [0, 0, 0, 6] },
              bloc(e.nomSignataire, 11.5, { bold: true, color: c.marine }),
            ],
          },
        ],
      },
    ],
  };
}

/** Builds the title's PDF and saves it without opening it. */
export async function genererTitreFormation(t: TitreFormation): Promise<ResultatFichier> {
  let base64: string;
  try {
    base64 = await definitionEnBase64(definitionTitre(t));
  } catch (err) {
    return { ok: false, message: `Génération du titre PDF impossible : ${texteErreur(err)}` };
  }
  return enregistrerFichier(nomFichierTitre(t), 'application/pdf', base64, false);
}
