// File sharing and PDF page rendering by the system, where the host offers them; else a plain save.
import { texteErreur } from '../texte';
import { enregistrerFichier, nomDossierApp } from './fichiers';
import { hoteCourant } from './hoteCourant';
import type { PagePdfNative, ResultatFichier } from './hoteInterface';

export function partageNatifDisponible(): boolean {
  return hoteCourant().partagerFichier !== null;
}

export async function partagerFichier(nomFichier: string, typeMime: string, contenuBase64: string, titre?: string): Promise<ResultatFichier> {
  const partager = hoteCourant().partagerFichier;
  if (partager) {
    try {
      await partager({ nom: nomFichier, typeMime, base64: contenuBase64, titre: titre || nomFichier, dossier: nomDossierApp() });
      return { ok: true, message: 'Fenêtre de partage Android ouverte.' };
    } catch (e) {
      return { ok: false, message: `Partage Android impossible : ${texteErreur(e)}` };
    }
  }
  const r = await enregistrerFichier(nomFichier, typeMime, contenuBase64, false);
  return r.ok ? { ...r, message: `Fichier prêt à partager : ${r.chemin || nomFichier}` } : r;
}

export function renduNatifDisponible(): boolean {
  return hoteCourant().rendrePagesPdf !== null;
}

export interface ResultatRendu {
  ok: boolean;
  pages: PagePdfNative[];
  message?: string;
}

export async function rendrePagesPdf(base64: string, largeurMax = 1200): Promise<ResultatRendu> {
  const rendre = hoteCourant().rendrePagesPdf;
  if (!rendre) return { ok: false, pages: [], message: 'Rendu PDF natif indisponible hors Android.' };
  try {
    const pages = await rendre(base64, largeurMax);
    return { ok: pages.length > 0, pages };
  } catch (e) {
    return { ok: false, pages: [], message: `Échec rendu PDF natif : ${texteErreur(e)}` };
  }
}
