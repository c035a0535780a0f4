// The Android shell: its plugin `VelmorNative`, reached through the native-bridge runtime's registry,
// and the page's capabilities through it, each call with the arguments the shell expects.
import { texteErreur, texteOuVide } from '../texte';
import { fichierEnregistre, type CommandeWifi, type Hote } from './hoteInterface';
import { hoteNavigateur } from './navigateur';

interface Capacitor {
  isNativePlatform?: () => boolean;
  Plugins?: Record<string, unknown>;
}

type PluginVelmorNative = Record<string, unknown>;

/** The plugin when the page runs inside the native shell, else null. */
export function pluginAndroid(): PluginVelmorNative | null {
  if (typeof window === 'undefined') return null;
  const cap = (window as unknown as { Capacitor?: Capacitor }).Capacitor;
  if (!cap || typeof cap.isNativePlatform !== 'function' || !cap.isNativePlatform()) return null;
  const p = cap.Plugins?.VelmorNative;
  return p && typeof p === 'object' ? (p as PluginVelmorNative) : null;
}

const offreAppel = (p: PluginVelmorNative, appel: string): boolean => typeof p[appel] === 'function';

/** One call on the plugin; a missing call rejects like a failed one, with a text. */
async function appeler(p: PluginVelmorNative, appel: string, args?: Record<string, unknown>): Promise<unknown> {
  const f = p[appel];
  if (typeof f !== 'function') throw new Error(`${appel} indisponible`);
  return (f as (a?: Record<string, unknown>) => Promise<unknown>).call(p, args);
}

const champ = (r: unknown, cle: string): unknown => (r && typeof r === 'object' ? (r as Record<string, unknown>)[cle] : undefined);

const APPELS_WIFI: Record<CommandeWifi, string> = {
  demarrer_serveur_wifi: 'startWifiServer',
  arreter_serveur_wifi: 'stopWifiServer',
  etat_serveur_wifi: 'wifiServerStatus',
  maj_snapshot_wifi: 'updateWifiSnapshot',
  // A plugin without it rejects, and the page sends the whole snapshot instead.
  maj_changements_wifi: 'updateWifiChanges',
  tirer_mutations_wifi: 'pullWifiMutations',
  revoquer_session_wifi: 'revokeWifiSession',
};

export function hoteAndroid(p: PluginVelmorNative): Hote {
  return {
    genre: 'android',
    async enregistrerFichier(f) {
      try {
        if (!offreAppel(p, 'saveFile')) throw new Error('saveFile indisponible');
        const base64 = await f.base64();
        const r = await appeler(p, 'saveFile', { filename: f.nom, mimeType: f.typeMime, base64, folder: f.dossier, openAfter: f.ouvrirApres });
        return fichierEnregistre(texteOuVide(champ(r, 'path')));
      } catch (e) {
        return { ok: false, message: `Échec d'enregistrement Android : ${texteErreur(e)}` };
      }
    },
    async ouvrirWhatsApp(url) {
      if (offreAppel(p, 'openWhatsApp')) {
        try {
          await appeler(p, 'openWhatsApp', { url });
          return;
        } catch {
          // A new window below.
        }
      }
      await hoteNavigateur.ouvrirWhatsApp(url);
    },
    partagerFichier: offreAppel(p, 'shareFile')
      ? async (f) => {
          await appeler(p, 'shareFile', { filename: f.nom, mimeType: f.typeMime, base64: f.base64, title: f.titre, folder: f.dossier });
        }
      : null,
    imprimerPdf: async (a) => {
      await appeler(p, 'printPdf', { filename: `print-${Date.now()}.pdf`, base64: a.base64, jobName: a.titre, orientation: a.orientation });
    },
    rendrePagesPdf: offreAppel(p, 'renderPdfPages')
      ? async (base64, largeurMax) => {
          const pages = champ(await appeler(p, 'renderPdfPages', { base64, maxWidth: largeurMax }), 'pages');
          if (!Array.isArray(pages)) return [];
          return pages
            .filter((x) => typeof champ(x, 'dataUrl') === 'string')
            .map((x) => ({ dataUrl: String(champ(x, 'dataUrl')), widthPx: Number(champ(x, 'widthPx')) || 0, heightPx: Number(champ(x, 'heightPx')) || 0 }));
        }
      : null,
    // The shell answers `{ json: text }`; a call it lacks answers nothing, as a server without it would.
    serveurWifi: offreAppel(p, APPELS_WIFI.etat_serveur_wifi)
      ? async (commande, args) => {
          const appel = APPELS_WIFI[commande];
          return offreAppel(p, appel) ? champ(await appeler(p, appel, args), 'json') : undefined;
        }
      : null,
  };
}
