// Arithmetic of the A4 preview: zoom steps and fits, sheet sizes and pages by measured row heights.
import type { Orientation } from './orientation';

export type ModeZoom = 'width' | 'page' | 'manual';

export const ZOOM_MIN = 0.2;
export const ZOOM_MAX = 2;
export const PAS_ZOOM = 0.12;

const borner = (z: number) => Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, z));

export function tailleFeuille(o: Orientation): { largeur: number; hauteur: number } {
  return o === 'landscape' ? { largeur: 1123, hauteur: 794 } : { largeur: 794, hauteur: 1123 };
}

/** One press of "+" (sens 1) or "−" (sens −1). */
export function zoomPas(z: number, sens: 1 | -1): number {
  return borner(Math.round((z + sens * PAS_ZOOM) * 1000) / 1000);
}

export const pourcentage = (z: number) => `${Math.round(z * 100)} %`;

/** The zoom a fitting mode asks for; null in manual mode. */
export function zoomAjuste(
  mode: ModeZoom,
  scene: { largeur: number; hauteur: number },
  feuille: { largeur: number; hauteur: number },
): number | null {
  if (mode === 'manual') return null;
  const dispoL = Math.max(240, scene.largeur - 20);
  const dispoH = Math.max(240, scene.hauteur - 20);
  const arrondi = (x: number) => Math.round(x * 10000) / 10000;
  const z = mode === 'width' ? Math.min(1, dispoL / feuille.largeur) : Math.min(1, dispoL / feuille.largeur, dispoH / feuille.hauteur);
  return borner(arrondi(z));
}

/** A computed zoom replaces the current one only when they differ noticeably (no resize loops). */
export const zoomChange = (actuel: number, calcule: number) => Math.abs(actuel - calcule) > 0.004;

export const lignesParPage = (o: Orientation) => (o === 'portrait' ? 16 : 10);
