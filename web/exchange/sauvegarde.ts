// Passphrase-encrypted backups: the export and restore steps the backup dialog runs.
import { enregistrerFichier, type ResultatFichier } from '../platform/fichiers';
import { restaurerSauvegarde, type ResultatRestauration } from '../store/fiches';
import { dechiffrerEnveloppe, ITERATIONS_DEFAUT, lireEnveloppe, type EnveloppeLue, type Payload, type Suivi } from './enveloppe';
import {
  chiffrerSauvegarde,
  construirePayload,
  enveloppeEnBase64,
  MESSAGE_PHRASE_COURTE,
  MESSAGE_RESTAURATION_ECHOUEE,
  MESSAGE_SAUVEGARDE_ECHOUEE,
  phraseValide,
} from './ecritureSauvegarde';
import { ecrireDansTravailleur } from './ecriture';
import { objetDuTravailleur, texteDe, type DemandeLecture, type MessageLecture } from './travailleur';

export { ITERATIONS_DEFAUT, ITERATIONS_MAX, type Payload, type Suivi } from './enveloppe';
export {
  chiffrerSauvegarde,
  construirePayload,
  enveloppeEnBase64,
  LONGUEUR_MIN_PHRASE,
  MESSAGE_PHRASE_COURTE,
  MESSAGE_RESTAURATION_ECHOUEE,
  MESSAGE_SAUVEGARDE_ECHOUEE,
  morceauxEnveloppe,
  payloadEnTexte,
  phraseValide,
  texteEnveloppe,
  type EnveloppeSauvegarde,
} from './ecritureSauvegarde';

/** Decrypts an envelope (as parsed from JSON, or already read); throws on a wrong passphrase or damaged bytes. */
export async function dechiffrerSauvegarde(enveloppe: unknown, phrase: string, suivi?: Suivi): Promise<Payload> {
  return dechiffrerEnveloppe(estLue(enveloppe) ? enveloppe : lireEnveloppe(enveloppe), phrase, suivi);
}

function estLue(v: unknown): v is EnveloppeLue {
  const e = v as EnveloppeLue;
  return typeof v === 'object' && v !== null && e.sel instanceof Uint8Array && e.iv instanceof Uint8Array && e.donnees instanceof Uint8Array;
}

export const nomFichierSauvegarde = (ms: number) => `kpr-sauvegarde-${ms}.velmor.json`;

/** The file built in a worker when the page can start one, else here as Base64 in slices with pauses. */
async function fichierSauvegarde(structure: Record<string, unknown>, phrase: string, maintenant: Date, suivi?: Suivi): Promise<Blob | string> {
  const ici = async () => {
    suivi?.('Lecture des registres…');
    const enveloppe = await chiffrerSauvegarde(await construirePayload(structure, maintenant), phrase, ITERATIONS_DEFAUT, suivi);
    return { fichier: await enveloppeEnBase64(enveloppe, suivi) };
  };
  const r = await ecrireDansTravailleur({ sorte: 'sauvegarde', structure, phrase, maintenant: maintenant.getTime() }, ici, suivi);
  if (!(r.fichier instanceof Blob) && typeof r.fichier !== 'string') throw new Error(MESSAGE_SAUVEGARDE_ECHOUEE);
  return r.fichier;
}

/** Builds, encrypts and saves a backup; throws only when building or encrypting fails. */
export async function exporterSauvegarde(structure: Record<string, unknown>, phrase: string, suivi?: Suivi): Promise<ResultatFichier> {
  if (!phraseValide(phrase)) throw new Error(MESSAGE_PHRASE_COURTE);
  const maintenant = new Date();
  const fichier = await fichierSauvegarde(structure, phrase, maintenant, suivi);
  suivi?.('Enregistrement du fichier…', 1);
  return enregistrerFichier(nomFichierSauvegarde(maintenant.getTime()), 'application/json', fichier, false);
}

// ---- Reading a file back. ----

async function dechiffrerDansLaPage(contenu: string | Blob, phrase: string, suivi?: Suivi): Promise<Payload> {
  return dechiffrerSauvegarde(JSON.parse(await texteDe(contenu)), phrase, suivi);
}

/**
 * Parses and decrypts the file text in a worker when the page can start one, else here. The payload
 * comes back in slices, so that neither parse nor one large message holds the page.
 */
export function dechiffrerFichierSauvegarde(contenu: string | Blob, phrase: string, suivi?: Suivi): Promise<Payload> {
  const demande: DemandeLecture = { contenu, phrase };
  return objetDuTravailleur(
    () => new Worker(new URL('./lectureSauvegarde.worker.ts', import.meta.url), { type: 'module' }),
    demande,
    () => dechiffrerDansLaPage(contenu, phrase, suivi),
    suivi,
    async (m) => {
      const lu = m as MessageLecture;
      if (lu.type !== 'enveloppe') throw new Error('fichier illisible');
      return dechiffrerSauvegarde(lu.enveloppe, phrase, suivi);
    },
  );
}

/**
 * Parses, decrypts and restores the file (its text, or the chosen file itself). Every failure becomes the one message: telling a wrong passphrase
 * from a damaged file would help no one and would hint to a guesser.
 */
export async function restaurerDepuisTexte(contenu: string | Blob, phrase: string, utilisateur: string, suivi?: Suivi): Promise<ResultatRestauration> {
  if (!phraseValide(phrase)) throw new Error(MESSAGE_PHRASE_COURTE);
  try {
    suivi?.('Lecture du fichier…');
    const payload = await dechiffrerFichierSauvegarde(contenu, phrase, suivi);
    suivi?.('Restauration des registres…', 0);
    return await restaurerSauvegarde(payload, utilisateur, (faites, total) => suivi?.('Restauration des registres…', faites / total));
  } catch {
    throw new Error(MESSAGE_RESTAURATION_ECHOUEE);
  }
}

export const messageExport = (r: ResultatFichier) => (r.ok ? `Sauvegarde chiffrée AES-256-GCM créée. ${r.message}` : r.message);

export const messageRestauration = (r: ResultatRestauration) =>
  `Sauvegarde restaurée : ${r.tablesRestaurees} module(s), ${r.lignesRestaurees} fiche(s).`;
