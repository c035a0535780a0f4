// CSV export of the shown records and CSV import through the write path.
import { enregistrerFichier, texteEnBase64 } from '../platform/fichiers';
import type { DefinitionModule, Valeurs } from '../engine/catalogue';
import { ecrireCsv, importerCsv, MESSAGE_CSV_ILLISIBLE, nomFichierCsv } from '../engine/csv';
import type { CheminEcriture } from '../engine/ecriture';

export interface OptionsCsv {
  module: DefinitionModule;
  chemin: CheminEcriture;
  peutEcrire: boolean;
  signaler: (message: string) => void;
  /** Reload; `n` records were written. */
  apresImport: (n: number) => void;
}

export function actionsCsv(o: OptionsCsv) {
  return {
    async exporter(lignes: readonly Valeurs[]) {
      if (!lignes.length) return;
      const r = await enregistrerFichier(
        nomFichierCsv(o.module),
        'text/csv;charset=utf-8',
        texteEnBase64(ecrireCsv(o.module, lignes)),
        false,
      );
      o.signaler(r.ok ? `${lignes.length} ligne(s) CSV exportée(s). ${r.message}` : r.message);
    },
    async importer(fichier: File | undefined) {
      if (!fichier) return;
      if (!o.peutEcrire) return o.signaler('Rôle Lecteur : import CSV refusé.');
      let texte: string;
      try {
        texte = await fichier.text();
      } catch {
        return o.signaler(MESSAGE_CSV_ILLISIBLE);
      }
      const r = await importerCsv(o.module, texte, o.chemin);
      o.apresImport(r.n);
      o.signaler(r.message);
    },
  };
}
