// Shared by bench pages: the home's evening section mounted on given registers, timed to the second
// painted frame, then removed.
import { createElement } from 'react';
import { createRoot } from 'react-dom/client';
import { SoireeAccueil } from '../../web/rapports/SoireeAccueil';
import type { Registres } from '../../web/rapports/soiree';
import { structureParDefaut } from '../../web/profile/structure';

const deuxImages = () => new Promise<void>((ok) => requestAnimationFrame(() => requestAnimationFrame(() => ok())));

export async function peindreSoiree(r: Registres): Promise<number> {
  const hote = document.createElement('div');
  document.body.append(hote);
  const racine = createRoot(hote);
  const t0 = performance.now();
  racine.render(createElement(SoireeAccueil, { tables: r, rafraichir: 0, structure: structureParDefaut(), peutCloturer: false, onOuvrirModule: () => undefined }));
  await deuxImages();
  const ms = performance.now() - t0;
  if (!hote.querySelector('[data-testid="graphique-valeur"]')) throw new Error('section du soir non peinte');
  racine.unmount();
  hote.remove();
  return ms;
}
