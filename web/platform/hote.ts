// The desktop host: its command bridge and the page's capabilities through it. The host injects a
// frozen `window.__VELMOR_HOTE__` at document start (a script message handler in the Linux window, a
// loopback request in the Windows one); this is the only module that touches it.
import { texteErreur } from '../texte';
import { fichierEnregistre, type Hote } from './hoteInterface';
import { hoteNavigateur } from './navigateur';

interface PontHote {
  invoke(commande: string, args?: Record<string, unknown>): Promise<unknown>;
}

function pont(): PontHote | null {
  if (typeof window === 'undefined') return null;
  const h = (window as unknown as { __VELMOR_HOTE__?: unknown }).__VELMOR_HOTE__;
  return h && typeof (h as PontHote).invoke === 'function' ? (h as PontHote) : null;
}

export function hotePresent(): boolean {
  return pont() !== null;
}

/** The bridge is read at each call, as the page found it then. */
async function invoquerHote(commande: string, args: Record<string, unknown>): Promise<unknown> {
  const h = pont();
  if (!h) throw new Error('Hôte de bureau absent.');
  return h.invoke(commande, args);
}

export const hoteBureau: Hote = {
  genre: 'bureau',
  async enregistrerFichier(f) {
    try {
      const contenuBase64 = await f.base64();
      const chemin = String(
        await invoquerHote('enregistrer_fichier_local', { dossierApp: f.dossier, nomFichier: f.nom, contenuBase64, ouvrirApres: f.ouvrirApres }),
      );
      return fichierEnregistre(chemin);
    } catch (e) {
      return { ok: false, message: `Échec d'enregistrement Windows : ${texteErreur(e)}` };
    }
  },
  async ouvrirWhatsApp(url) {
    try {
      await invoquerHote('ouvrir_url_externe', { url });
    } catch {
      await hoteNavigateur.ouvrirWhatsApp(url);
    }
  },
  partagerFichier: null,
  imprimerPdf: null,
  rendrePagesPdf: null,
  serveurWifi: (commande, args) => invoquerHote(commande, args),
};
