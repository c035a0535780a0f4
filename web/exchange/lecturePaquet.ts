// Reading a sync package's text: parse, then check every record before anything is written. Pure,
// so that the reading worker and the page's own thread accept exactly the same files.
import { tablesModules } from '../engine/catalogue';
import { estObjet } from '../json';

export const MESSAGE_PAQUET_INVALIDE = 'Fichier de synchronisation invalide.';
export const MAX_ID = 128;

/** Why one record of a package cannot be stored, or null when it can. */
function defautFiche(f: unknown): string | null {
  if (!estObjet(f)) return "ce n'est pas un objet";
  if (typeof f.id !== 'string' || f.id === '') return 'identifiant texte manquant';
  if (f.id.length > MAX_ID) return `identifiant de plus de ${MAX_ID} caractères`;
  const v = f.version_enregistrement;
  if (!Number.isInteger(v) || (v as number) < 0) return 'version_enregistrement doit être un entier positif ou nul';
  return null;
}

/** The first fault of a package, named by table and position, or null when every record can be stored. */
export function verifierPaquet(paquet: Record<string, unknown>): string | null {
  if (paquet.tables !== undefined && !estObjet(paquet.tables)) return 'la liste des tables est illisible';
  const tables = estObjet(paquet.tables) ? paquet.tables : {};
  for (const [table, liste] of Object.entries(tables)) {
    if (!tablesModules.includes(table)) return `table inconnue « ${table} »`;
    if (!Array.isArray(liste)) return `la table « ${table} » n'est pas une liste`;
    for (const [i, f] of liste.entries()) {
      const defaut = defautFiche(f);
      if (defaut) return `table « ${table} », fiche n° ${i + 1} : ${defaut}`;
    }
  }
  if (paquet.tombstones !== undefined && !Array.isArray(paquet.tombstones)) return 'la liste des suppressions est illisible';
  for (const [i, t] of (Array.isArray(paquet.tombstones) ? paquet.tombstones : []).entries()) {
    if (!estObjet(t) || typeof t.table !== 'string' || typeof t.id !== 'string' || t.id.length > MAX_ID)
      return `suppression n° ${i + 1} illisible`;
  }
  return null;
}

/** The package parsed and checked, or the message that refuses it whole. */
export function analyserPaquet(texte: string): { paquet: Record<string, unknown> } | { erreur: string } {
  let paquet: unknown;
  try {
    paquet = JSON.parse(texte);
  } catch {
    return { erreur: MESSAGE_PAQUET_INVALIDE };
  }
  if (!estObjet(paquet)) return { erreur: MESSAGE_PAQUET_INVALIDE };
  const defaut = verifierPaquet(paquet);
  if (defaut) return { erreur: `${MESSAGE_PAQUET_INVALIDE} Paquet refusé, rien n'a été importé : ${defaut}.` };
  return { paquet };
}
