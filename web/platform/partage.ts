// File sharing and native PDF page rendering: the Android shell when present, else a plain save.
import { texteErreur } from '../texte';
import { offreAppel, partagerFichierAndroid, pluginAndroid, rendrePagesAndroid, type PagePdfNative } from './android';
import { enregistrerFichier, nomDossierApp, type ResultatFichier } from './fichiers';

export async function partagerFichier(nomFichier: string, typeMime: string, contenuBase64: string, titre?: string): Promise<ResultatFichier> {
  const plugin = pluginAndroid();
  if (plugin && offreAppel(plugin, 'shareFile')) {
    try {
      await partagerFichierAndroid(plugin, {
        filename: nomFichier,
        mimeType: typeMime,
        base64: contenuBase64,
        title: titre || nomFichier,
        folder: nomDossierApp(),
      });
      return { ok: true, message: 'Fenêtre de partage Android ouverte.' };
    } catch (e) {
      return { ok: false, message: `Partage Android impossible : ${texteErreur(e)}` };
    }
  }
  const r = await enregistrerFichier(nomFichier, typeMime, contenuBase64, false);
  return r.ok ? { ...r, message: `Fichier prêt à partager : ${r.chemin || nomFichier}` } : r;
}

export function renduNatifDisponible(): boolean {
  return offreAppel(pluginAndroid(), 'renderPdfPages');
}

export interface ResultatRendu {
  ok: boolean;
  pages: PagePdfNative[];
  message?: string;
}

export async function rendrePagesPdf(base64: string, largeurMax = 1200): Promise<ResultatRendu> {
  const plugin = pluginAndroid();
  if (!plugin || !offreAppel(plugin, 'renderPdfPages'))
    return { ok: false, pages: [], message: 'Rendu PDF natif indisponible hors Android.' };
  try {
    const pages = await rendrePagesAndroid(plugin, { base64, maxWidth: largeurMax });
    return { ok: pages.length > 0, pages };
  } catch (e) {
    return { ok: false, pages: [], message: `Échec rendu PDF natif : ${texteErreur(e)}` };
  }
}
