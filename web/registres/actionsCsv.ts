// CSV export of the shown records and CSV import through the write path.
import { enregistrerFichier, morceauxEnBase64 } from '../platform/fichiers';
import type { DefinitionModule, Valeurs } from '../engine/modele';
import { decoderCsv, importerCsv, MESSAGE_CSV_ILLISIBLE, morceauxCsv, nomFichierCsv, type CodesExistants } from '../engine/csv';
import type { CheminEcriture } from '../engine/ecriture';

export interface OptionsCsv {
  module: DefinitionModule;
  chemin: CheminEcriture;
  peutEcrire: boolean;
  signaler: (message: string) => void;
  /** Reload; `n` records were written. */
  apresImport: (n: number) => void;
}

/** A chosen file's bytes, through the reader every browser (and web view) has. */
function lireOctets(fichier: Blob): Promise<Uint8Array> {
  return new Promise((ok, echec) => {
    const lecteur = new FileReader();
    lecteur.onload = () => ok(new Uint8Array(lecteur.result as ArrayBuffer));
    lecteur.onerror = () => echec(lecteur.error);
    lecteur.readAsArrayBuffer(fichier);
  });
}

export function actionsCsv(o: OptionsCsv) {
  return {
    async exporter(lignes: readonly Valeurs[]) {
      if (!lignes.length) return;
      // Written line by line with pauses and a progress line: a year of bills in one go holds the page.
      let faites = 0;
      const suivies = (function* (morceaux: Iterable<string>) {
        for (const m of morceaux) {
          faites++;
          yield m;
        }
      })(morceauxCsv(o.module, lignes));
      const pause = () => {
        o.signaler(`Export CSV en cours… ${Math.min(100, Math.round((faites * 100) / (lignes.length + 1)))} %`);
        return new Promise<void>((ok) => setTimeout(ok, 0));
      };
      const r = await enregistrerFichier(nomFichierCsv(o.module), 'text/csv;charset=utf-8', await morceauxEnBase64(suivies, pause), false);
      o.signaler(r.ok ? `${lignes.length} ligne(s) CSV exportée(s). ${r.message}` : r.message);
    },
    /** `codesExistants`: what the import screen chose for a row whose code a record already holds. */
    async importer(fichier: File | undefined, codesExistants: CodesExistants = 'refuser') {
      if (!fichier) return;
      if (!o.peutEcrire) return o.signaler('Rôle Lecteur : import CSV refusé.');
      // Said at once: reading a long file comes before the first rows are written.
      o.signaler('Import CSV en cours…');
      let texte: string;
      try {
        // Read as bytes: a file saved by a spreadsheet in Windows-1252 is not UTF-8.
        texte = decoderCsv(await lireOctets(fichier));
      } catch {
        return o.signaler(MESSAGE_CSV_ILLISIBLE);
      }
      const r = await importerCsv(
        o.module,
        texte,
        o.chemin,
        (n, total) => o.signaler(`Import CSV en cours… ${n} / ${total} ligne(s)`),
        codesExistants,
      );
      o.apresImport(r.n);
      o.signaler(r.message);
    },
  };
}
