// Images every document can draw. At import they are redrawn as PNG no larger than 600 px; at
// render time anything but a plain PNG or JPEG Base64 data URL is left out, so a WebP or a
// crafted value from a restored backup never breaks a PDF or injects markup into a printed page.

const DATA_URL_IMAGE = /^data:image\/(?:png|jpeg);base64,[A-Za-z0-9+/]+={0,2}$/;

export const COTE_MAX_IMAGE = 600;

export function imageSure(url: unknown): url is string {
  return typeof url === 'string' && DATA_URL_IMAGE.test(url);
}

/** The size that fits inside `max` on its longest side, never enlarged. */
export function tailleReduite(largeur: number, hauteur: number, max = COTE_MAX_IMAGE): { largeur: number; hauteur: number } {
  const k = Math.min(1, max / Math.max(largeur, hauteur, 1));
  return { largeur: Math.max(1, Math.round(largeur * k)), hauteur: Math.max(1, Math.round(hauteur * k)) };
}

/** Decodes an imported image file and redraws it as a PNG data URL, shrunk to fit 600 px. */
export async function imageImportee(fichier: Blob): Promise<string> {
  const url = URL.createObjectURL(fichier);
  try {
    const img = new Image();
    img.src = url;
    await img.decode();
    const t = tailleReduite(img.naturalWidth, img.naturalHeight);
    const toile = document.createElement('canvas');
    toile.width = t.largeur;
    toile.height = t.hauteur;
    const ctx = toile.getContext('2d');
    if (!ctx) throw new Error('dessin indisponible');
    ctx.drawImage(img, 0, 0, t.largeur, t.hauteur);
    const png = toile.toDataURL('image/png');
    if (!imageSure(png)) throw new Error('conversion impossible');
    return png;
  } finally {
    URL.revokeObjectURL(url);
  }
}

/** The profile's images that a document draws: switched on and safe. */
export function imagesDocument(s: {
  afficherLogo?: unknown;
  apposerSignature?: unknown;
  apposerCachet?: unknown;
  logoDataUrl?: unknown;
  signatureDataUrl?: unknown;
  cachetDataUrl?: unknown;
}): { logo?: string; signature?: string; cachet?: string } {
  return {
    logo: s.afficherLogo === true && imageSure(s.logoDataUrl) ? s.logoDataUrl : undefined,
    signature: s.apposerSignature === true && imageSure(s.signatureDataUrl) ? s.signatureDataUrl : undefined,
    cachet: s.apposerCachet === true && imageSure(s.cachetDataUrl) ? s.cachetDataUrl : undefined,
  };
}
