// The Android shell's plugin `VelmorNative`, reached through the native-bridge runtime's registry,
// and one small adapter per call: the arguments the shell expects and the parts of its answers we use.
import { texteOuVide } from '../texte';

interface Capacitor {
  isNativePlatform?: () => boolean;
  Plugins?: Record<string, unknown>;
}

export interface PluginVelmorNative {
  saveFile?(args: {
    filename: string;
    mimeType: string;
    base64: string;
    folder: string;
    openAfter: boolean;
  }): Promise<{ path?: string }>;
  [appel: string]: unknown;
}

/** The plugin when the page runs inside the native shell, else null; checked at each call. */
export function pluginAndroid(): PluginVelmorNative | null {
  if (typeof window === 'undefined') return null;
  const cap = (window as unknown as { Capacitor?: Capacitor }).Capacitor;
  if (!cap || typeof cap.isNativePlatform !== 'function' || !cap.isNativePlatform()) return null;
  const p = cap.Plugins?.VelmorNative;
  return p && typeof p === 'object' ? (p as PluginVelmorNative) : null;
}

export function offreAppel(plugin: PluginVelmorNative | null, appel: string): boolean {
  return !!plugin && typeof plugin[appel] === 'function';
}

/** One call on the plugin; a missing call rejects like a failed one, with a text. */
async function appeler(plugin: PluginVelmorNative, appel: string, args?: Record<string, unknown>): Promise<unknown> {
  const f = plugin[appel];
  if (typeof f !== 'function') throw new Error(`${appel} indisponible`);
  return (f as (a?: Record<string, unknown>) => Promise<unknown>).call(plugin, args);
}

const champ = (r: unknown, cle: string): unknown => (r && typeof r === 'object' ? (r as Record<string, unknown>)[cle] : undefined);

/** Answers carrying a JSON document as text in `json`. */
function jsonDe(r: unknown): unknown {
  return JSON.parse(texteOuVide(champ(r, 'json')));
}

export function partagerFichierAndroid(
  p: PluginVelmorNative,
  a: { filename: string; mimeType: string; base64: string; title: string; folder: string },
): Promise<unknown> {
  return appeler(p, 'shareFile', a);
}

export function imprimerPdfAndroid(
  p: PluginVelmorNative,
  a: { filename: string; base64: string; jobName: string; orientation: 'portrait' | 'landscape' },
): Promise<unknown> {
  return appeler(p, 'printPdf', a);
}

export interface PagePdfNative {
  dataUrl: string;
  widthPx: number;
  heightPx: number;
}

/** The rendered pages; entries without an image are dropped. */
export async function rendrePagesAndroid(p: PluginVelmorNative, a: { base64: string; maxWidth: number }): Promise<PagePdfNative[]> {
  const pages = champ(await appeler(p, 'renderPdfPages', a), 'pages');
  if (!Array.isArray(pages)) return [];
  return pages
    .filter((x) => typeof champ(x, 'dataUrl') === 'string')
    .map((x) => ({ dataUrl: String(champ(x, 'dataUrl')), widthPx: Number(champ(x, 'widthPx')) || 0, heightPx: Number(champ(x, 'heightPx')) || 0 }));
}

export async function ouvrirWhatsAppAndroid(p: PluginVelmorNative, url: string): Promise<void> {
  await appeler(p, 'openWhatsApp', { url });
}

// The sharing calls mirror the desktop host's commands; their documents come back as JSON text.

export async function demarrerServeurAndroid(p: PluginVelmorNative, port: number, snapshotJson: string): Promise<unknown> {
  return jsonDe(await appeler(p, 'startWifiServer', { port, snapshotJson }));
}

export async function arreterServeurAndroid(p: PluginVelmorNative): Promise<void> {
  await appeler(p, 'stopWifiServer');
}

export async function etatServeurAndroid(p: PluginVelmorNative): Promise<unknown> {
  return jsonDe(await appeler(p, 'wifiServerStatus'));
}

export async function majSnapshotAndroid(p: PluginVelmorNative, snapshotJson: string): Promise<unknown> {
  return jsonDe(await appeler(p, 'updateWifiSnapshot', { snapshotJson }));
}

export async function tirerMutationsAndroid(p: PluginVelmorNative): Promise<unknown> {
  return jsonDe(await appeler(p, 'pullWifiMutations'));
}

export async function revoquerSessionAndroid(p: PluginVelmorNative, token: string): Promise<void> {
  await appeler(p, 'revokeWifiSession', { token });
}
