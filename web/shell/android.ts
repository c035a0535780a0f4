// The Android shell's plugin `VelmorNative`, reached through the native-bridge runtime's registry.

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
