import { render } from '@testing-library/react';
import { structureParDefaut, type Structure } from '../profile/structure';
import type { DescriptionDocument } from './description';
import { blocSignature, enTete } from './enTete';
import { Feuille } from './Feuille';
import { pageImprimable } from './html';
import { definitionPdf } from './pagePdf';

const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

function desc(s: Partial<Structure> = {}): DescriptionDocument {
  return {
    titre: 'Carte',
    reference: 'ART-001',
    dateDocument: '01/12/2026',
    structure: { ...structureParDefaut(), nomOrganisme: 'Maquis Chez Awa', ...s },
    entetes: ['A'],
    lignes: [['1']],
    signable: true,
  };
}

it('reads the letterhead once: mentions line by line, blanks left out, extra lines last', () => {
  const e = enTete(desc({ mentionsDroite: 'Congo\n\nDevise : FCFA', niveaux: ['Zone 2', ' '], afficherLogo: true, logoDataUrl: PNG }), ['Format : A4']);
  expect(e).toEqual({
    organisme: 'Maquis Chez Awa',
    niveaux: ['Zone 2'],
    logo: PNG,
    mentions: ['Congo', 'Devise : FCFA', 'Réf. : ART-001', 'Date : 01/12/2026', 'Format : A4'],
  });
});

it.each([
  [{ villeSignature: '', signataireFonction: ' ', signataireTitre: 'M.', signataireNom: '' }, 'Fait à ________, le 01/12/2026', 'Le Responsable', 'Signature et cachet', 'M.'],
  [{ villeSignature: 'Pointe-Noire', apposerCachet: true, cachetDataUrl: PNG, signataireTitre: '', signataireNom: 'Awa' }, 'Fait à Pointe-Noire, le 01/12/2026', 'Le Responsable', 'Signature importée', 'Awa'],
])('signature block %#, and the PDF, the printable page and the preview all show it', (s, lieuDate, fonction, mention, nom) => {
  const b = blocSignature(desc({ signataireFonction: '', ...s }));
  expect(b).toMatchObject({ lieuDate, fonction, mention, nom });
  const pdf = JSON.stringify(definitionPdf(desc({ signataireFonction: '', ...s })));
  const html = pageImprimable(desc({ signataireFonction: '', ...s }));
  const { container } = render(<Feuille d={desc({ signataireFonction: '', ...s })} debut={0} fin={1} numero={1} total={1} derniere />);
  for (const t of [lieuDate, fonction, mention, nom]) {
    expect(pdf).toContain(t);
    expect(html).toContain(t);
    expect(container.textContent).toContain(t);
  }
});
