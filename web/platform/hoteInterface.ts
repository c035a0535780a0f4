// What the page asks of whatever runs it: the desktop host, the Android shell or a plain browser.
// One implementation is chosen at boot (`hoteCourant.ts`); callers ask it for a capability and never
// look for a host themselves.

export type GenreHote = 'bureau' | 'android' | 'navigateur';

export interface ResultatFichier {
  ok: boolean;
  message: string;
  chemin?: string;
}

export const fichierEnregistre = (chemin: string): ResultatFichier => ({ ok: true, chemin, message: `Fichier enregistré dans : ${chemin}` });

/** A file to save; each host reads its content in the form it takes. */
export interface FichierASauver {
  nom: string;
  typeMime: string;
  /** The application's folder under the host's documents. */
  dossier: string;
  ouvrirApres: boolean;
  base64(): Promise<string>;
  blob(): Promise<Blob>;
}

export interface FichierAPartager {
  nom: string;
  typeMime: string;
  base64: string;
  titre: string;
  dossier: string;
}

export interface PagePdfNative {
  dataUrl: string;
  widthPx: number;
  heightPx: number;
}

/** The sharing server's commands, by the desktop host's names. */
export type CommandeWifi =
  | 'demarrer_serveur_wifi'
  | 'arreter_serveur_wifi'
  | 'etat_serveur_wifi'
  | 'maj_snapshot_wifi'
  | 'maj_changements_wifi'
  | 'tirer_mutations_wifi'
  | 'revoquer_session_wifi';

/**
 * The capabilities only some hosts have are null elsewhere; they reject with the reason, and the
 * caller words the result.
 */
export interface Hote {
  readonly genre: GenreHote;
  /** Where the host keeps files (a download in a browser), opened afterwards when asked. */
  enregistrerFichier(f: FichierASauver): Promise<ResultatFichier>;
  /** A WhatsApp click-to-chat address, in a new browser window when the host's own way fails. */
  ouvrirWhatsApp(url: string): Promise<void>;
  /** The system's share sheet. */
  readonly partagerFichier: ((f: FichierAPartager) => Promise<void>) | null;
  /** The system's print service, given the PDF; elsewhere the page prints itself. */
  readonly imprimerPdf: ((a: { base64: string; titre: string; orientation: 'portrait' | 'landscape' }) => Promise<void>) | null;
  /** The PDF's pages drawn as images by the system, those without an image left out. */
  readonly rendrePagesPdf: ((base64: string, largeurMax: number) => Promise<PagePdfNative[]>) | null;
  /** Runs one sharing-server command; the answer is JSON or its text. */
  readonly serveurWifi: ((commande: CommandeWifi, args: Record<string, unknown>) => Promise<unknown>) | null;
}
