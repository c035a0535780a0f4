// Persistent storage: the page asks the browser not to evict its data (IndexedDB) when the
// disk fills up. Browsers decide for themselves; the settings show the answer.

export type EtatStockage = 'persistant' | 'non-persistant' | 'inconnu';

let demande: Promise<EtatStockage> | null = null;

/** Asks once per page load (the browser keeps its answer); later calls share the first answer. */
export function demanderStockagePersistant(): Promise<EtatStockage> {
  demande ??= (async (): Promise<EtatStockage> => {
    const stockage = typeof navigator === 'undefined' ? undefined : navigator.storage;
    if (!stockage || typeof stockage.persisted !== 'function') return 'inconnu';
    try {
      if (await stockage.persisted()) return 'persistant';
      if (typeof stockage.persist === 'function' && (await stockage.persist())) return 'persistant';
      return 'non-persistant';
    } catch {
      return 'inconnu';
    }
  })();
  return demande;
}

/** What the settings say; null when the browser gives no answer. */
export function texteStockage(etat: EtatStockage): string | null {
  if (etat === 'persistant') return 'Stockage persistant accordé : le navigateur garde les données de l’application même quand le disque se remplit.';
  if (etat === 'non-persistant')
    return 'Stockage persistant non accordé : le navigateur peut effacer les données de l’application si le disque se remplit. Faites régulièrement une sauvegarde chiffrée et gardez-la hors de cet ordinateur.';
  return null;
}

/** Tests only: forget the answer of this page load. */
export function oublierDemandeStockage(): void {
  demande = null;
}
