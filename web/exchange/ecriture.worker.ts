// Builds a backup or a sync package file off the main thread: reading a year of records, writing
// their JSON (and for a backup encrypting it and writing hundreds of megabytes of text) would
// otherwise hold the page again and again, large strings bringing long collections too. The file
// comes back as one Blob.
import { texteErreur } from '../texte';
import { blobSauvegarde } from './ecritureSauvegarde';
import { blobPaquet } from './ecriturePaquet';
import { messagesMembres, type DemandeEcriture, type MessageTravailleur } from './travailleur';

const envoyer = (m: MessageTravailleur) => self.postMessage(m);

self.onmessage = async (ev: MessageEvent<DemandeEcriture>) => {
  const d = ev.data;
  const suivi = (texte: string, fraction?: number) => envoyer({ type: 'etape', texte, fraction });
  try {
    const maintenant = new Date(d.maintenant);
    const objet = d.sorte === 'sauvegarde' ? { fichier: await blobSauvegarde(d.structure, d.phrase, maintenant, suivi) } : await blobPaquet(maintenant, suivi);
    for (const m of messagesMembres(objet)) envoyer(m);
    envoyer({ type: 'fin' });
  } catch (e) {
    envoyer({ type: 'echec', erreur: texteErreur(e) });
  }
};
