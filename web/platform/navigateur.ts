// A plain browser: files are downloads and outside addresses open in a new window.
import { texteErreur } from '../texte';
import type { Hote } from './hoteInterface';

export const hoteNavigateur: Hote = {
  genre: 'navigateur',
  async enregistrerFichier(f) {
    try {
      const url = URL.createObjectURL(await f.blob());
      const lien = document.createElement('a');
      lien.href = url;
      lien.download = f.nom;
      lien.style.display = 'none';
      document.body.appendChild(lien);
      lien.click();
      lien.remove();
      setTimeout(() => URL.revokeObjectURL(url), 1500);
      return { ok: true, chemin: f.nom, message: `Fichier « ${f.nom} » téléchargé.` };
    } catch (e) {
      return { ok: false, message: `Échec du téléchargement : ${texteErreur(e)}` };
    }
  },
  async ouvrirWhatsApp(url) {
    window.open(url, '_blank', 'noopener,noreferrer');
  },
  partagerFichier: null,
  imprimerPdf: null,
  rendrePagesPdf: null,
  serveurWifi: null,
};
