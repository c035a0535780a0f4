import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { moduleParId } from '../engine/catalogue';
import type { LigneAddition } from '../engine/lignes';
import type { Valeurs } from '../engine/modele';
import { PriseCommande } from './PriseCommande';

const m2 = moduleParId('module2')!;
const champ = m2.champs.find((c) => c.type === 'lignes')!;
const carte = [
  { code_produit: 'CAS', designation: 'Castel 65 cl', categorie: 'Bières locales', prix_unitaire: 1000 },
  { code_produit: 'POI', designation: 'Poisson braisé', categorie: 'Grillades & Braisés', prix_unitaire: 4500 },
];

function Panneau({ lignes, depuis, prix }: { lignes: LigneAddition[]; depuis: number; prix: boolean }) {
  const [v, setV] = useState<Valeurs>({ lignes });
  return (
    <>
      <PriseCommande module={m2} champ={champ} valeurs={v} depuis={depuis} articles={carte} ventes={[]} devise="FCFA" peutModifierPrix={prix} onChange={(l) => setV({ lignes: l })} />
      <output data-testid="lignes">{JSON.stringify(v.lignes)}</output>
    </>
  );
}

const lues = () => JSON.parse(screen.getByTestId('lignes').textContent ?? '[]') as LigneAddition[];

afterEach(cleanup);

describe('the order panel', () => {
  it('adds one per tap at the menu price, and a saved bill takes a later round as a new line', () => {
    const servie = { code_produit: 'CAS', quantite: 3, prix_unitaire: 1000, designation: 'Castel 65 cl' };
    render(<Panneau lignes={[servie]} depuis={1} prix={false} />);
    const castel = screen.getByRole('button', { name: /^Castel 65 cl/ });
    fireEvent.click(castel);
    fireEvent.click(castel);
    expect(lues()).toEqual([servie, { ...servie, quantite: 2 }]);
    expect(castel.textContent).toContain('× 2');
    fireEvent.click(screen.getAllByRole('button', { name: 'Retirer un Castel 65 cl' })[1]);
    expect(lues()).toEqual([servie, { ...servie, quantite: 1 }]);
  });

  it('lets only a role that may change prices edit a line price', () => {
    const ligne = { code_produit: 'POI', quantite: 1, prix_unitaire: 4500, designation: 'Poisson braisé' };
    render(<Panneau lignes={[ligne]} depuis={0} prix={false} />);
    expect(screen.queryByLabelText('Prix de Poisson braisé')).toBeNull();
    cleanup();
    render(<Panneau lignes={[ligne]} depuis={0} prix />);
    fireEvent.change(screen.getByLabelText('Prix de Poisson braisé'), { target: { value: '4000' } });
    expect(lues()).toEqual([{ ...ligne, prix_unitaire: 4000 }]);
  });
});
