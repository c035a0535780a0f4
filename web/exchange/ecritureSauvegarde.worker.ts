// Builds a backup file off the main thread: reading a year of records, writing their JSON, encrypting
// it and writing the file's hundreds of megabytes of text would otherwise hold the page again and
// again (large strings also bring long garbage collections). The file comes back as one Blob.
import { texteErreur } from '../texte';
import { blobSauvegarde, type DemandeEcriture } from './ecritureSauvegarde';
import type { MessageTravailleur } from './travailleur';

const envoyer = (m: MessageTravailleur) => self.postMessage(m);

self.onmessage = async (ev: MessageEvent<DemandeEcriture>) => {
  const { structure, phrase, maintenant } = ev.data;
  try {
    const fichier = await blobSauvegarde(structure, phrase, new Date(maintenant), (texte, fraction) => envoyer({ type: 'etape', texte, fraction }));
    envoyer({ type: 'membre', chemin: ['fichier'], valeur: fichier });
    envoyer({ type: 'fin' });
  } catch (e) {
    envoyer({ type: 'echec', erreur: texteErreur(e) });
  }
};
