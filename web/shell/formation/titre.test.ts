import { describe, expect, it } from 'vitest';
import { rendreDefinition } from '../../documents/moteurPdf';
import { EDITEUR } from '../editeur';
import { declarationTitre, definitionTitre, lignesTableau, nomFichierTitre, type TitreFormation } from './titre';

const certificat: TitreFormation = {
  typeTitre: 'certificat',
  apprenant: 'Awa Mabiala',
  moduleNom: 'Carte, plats et boissons',
  note: 16,
  dateReussite: '02/03/2026',
  dateDelivrance: '02/03/2026',
  reference: 'CERT-KPR-MODULE1-4321',
};
const diplome: TitreFormation = { typeTitre: 'diplome', apprenant: 'Awa Mabiala', dateReussite: '05/03/2026', dateDelivrance: '05/03/2026', reference: 'DIPL-KPR-0007' };

/** Every image node of a definition. */
function images(n: unknown): string[] {
  if (Array.isArray(n)) return n.flatMap(images);
  if (!n || typeof n !== 'object') return [];
  const o = n as Record<string, unknown>;
  return [...(typeof o.image === 'string' ? [o.image] : []), ...Object.values(o).flatMap(images)];
}

describe('titles', () => {
  it.each([
    [
      certificat,
      'Certificat-VELMOR-CERT-KPR-MODULE1-4321.pdf',
      'VELMOR certifie que Awa Mabiala a réussi avec succès le module « Carte, plats et boissons » de la formation officielle à l\'utilisation de VELMOR Kadro Pro, avec la note vérifiée de 16/20 (seuil requis : 14/20).',
      ['Module validé', 'Carte, plats et boissons — Note 16/20'],
    ],
    [
      diplome,
      'Diplome-VELMOR-DIPL-KPR-0007.pdf',
      "VELMOR certifie que Awa Mabiala a complété et réussi avec succès l'ensemble des 5 modules de la formation officielle à l'utilisation de l'application métier VELMOR Kadro Pro (v1.0.1).",
      ['Parcours validé', 'Intégralité des 5 modules métier'],
    ],
  ])('name their file and state what was passed (%#)', (t, fichier, phrase, ligne) => {
    expect(nomFichierTitre(t)).toBe(fichier);
    expect(declarationTitre(t)).toBe(phrase);
    expect(lignesTableau(t)[1]).toEqual(ligne);
    expect(lignesTableau(t)[2]).toEqual(['Date de réussite / Date de délivrance', `${t.dateReussite} / ${t.dateDelivrance}`]);
  });

  it('draws the publisher images, and renders without any image that is not a PNG or JPEG data URL', async () => {
    expect(images(definitionTitre(certificat))).toEqual([EDITEUR.logo, EDITEUR.signature, EDITEUR.cachet]);
    const douteux = {
      ...EDITEUR,
      logo: 'data:image/webp;base64,UklGRg==',
      signature: 'data:image/svg+xml;base64,PHN2Zz4=',
      cachet: 'https://exemple.test/cachet.png',
    };
    const d = definitionTitre(certificat, douteux);
    expect(images(d)).toEqual([]);
    const pdf = atob(await rendreDefinition(d));
    expect(pdf.startsWith('%PDF-')).toBe(true);
    expect(pdf.match(/\/Type \/Page\b/g)).toHaveLength(1);
  });
});
