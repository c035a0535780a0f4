// The letterhead and the signature block as data, read from the profile once: the PDF, the
// printable page and the preview each draw these in their own medium.
import { texteOuVide } from '../texte';
import type { DescriptionDocument } from './description';
import { imagesDocument } from './images';

type Source = Pick<DescriptionDocument, 'structure' | 'reference' | 'dateDocument'>;

const nonVide = (l: string) => l.trim() !== '';

export interface EnTete {
  organisme: string;
  /** The profile's lines under the name, blank ones left out. */
  niveaux: string[];
  logo?: string;
  /** Right-hand column: the profile's mentions line by line, the reference, the date, then `enPlus`. */
  mentions: string[];
}

export function enTete(d: Source, enPlus: readonly string[] = []): EnTete {
  const s = d.structure;
  return {
    organisme: texteOuVide(s.nomOrganisme),
    niveaux: (Array.isArray(s.niveaux) ? s.niveaux : []).map(texteOuVide).filter(nonVide),
    logo: imagesDocument(s).logo,
    mentions: [
      ...texteOuVide(s.mentionsDroite).split('\n'),
      d.reference ? `Réf. : ${d.reference}` : '',
      `Date : ${texteOuVide(d.dateDocument)}`,
      ...enPlus,
    ].filter(nonVide),
  };
}

export interface BlocSignature {
  /** "Fait à <town>, le <date>", eight underscores for a town not set. */
  lieuDate: string;
  fonction: string;
  signature?: string;
  cachet?: string;
  /** Under imported images, or the room left for a hand signature and stamp. */
  mention: 'Signature importée' | 'Signature et cachet';
  /** The signatory's title and name; empty when neither is set. */
  nom: string;
}

export function blocSignature(d: Pick<DescriptionDocument, 'structure' | 'dateDocument'>): BlocSignature {
  const s = d.structure;
  const { signature, cachet } = imagesDocument(s);
  const lieu = texteOuVide(s.villeSignature).trim() || '________';
  return {
    lieuDate: `Fait à ${lieu}, le ${texteOuVide(d.dateDocument)}`,
    fonction: texteOuVide(s.signataireFonction).trim() || 'Le Responsable',
    signature,
    cachet,
    mention: signature || cachet ? 'Signature importée' : 'Signature et cachet',
    nom: [texteOuVide(s.signataireTitre).trim(), texteOuVide(s.signataireNom).trim()].filter(Boolean).join(' '),
  };
}
