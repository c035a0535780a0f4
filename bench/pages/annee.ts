// Bench page, served beside the built application on the same origin: writes a year (or 10,000 bills)
// into the page's database and times the store-level work on it, with the longest main-thread task
// of each step and the script the browser blames for it.
import { moduleParId } from '../../web/engine/catalogue';
import type { Valeurs } from '../../web/engine/modele';
import { ecrireCsv, importerCsv } from '../../web/engine/csv';
import { actionsCsv } from '../../web/registres/actionsCsv';
import { cheminMagasin } from '../../web/store/cheminMagasin';
import { comparateur } from '../../web/engine/liste';
import { preferencesParDefaut } from '../../web/documents/alignement';
import { descriptionListe } from '../../web/documents/description';
import { pdfEnBase64 } from '../../web/documents/pdf';
import { chiffrerSauvegarde, construirePayload, enveloppeEnBase64, exporterSauvegarde, restaurerDepuisTexte } from '../../web/exchange/sauvegarde';
import { construirePaquet, exporterPaquetSync, importerTextePaquet } from '../../web/exchange/paquetSync';
import { peindreSoiree } from './peinture';
import { lireRegistresAccueil } from '../../web/rapports/lecture';
import { chiffresAccueil, COUPURE_DEFAUT } from '../../web/rapports/soiree';
import { db, lireTable } from '../../web/store/base';
import { verifierJournal } from '../../web/store/journal';
import { structureParDefaut } from '../../web/profile/structure';
import { ecrireAnnee, proportion, ANNEE } from './annee-generateur';

interface Tache {
  ms: number;
  /** The script the browser blames for the longest frame, when it names one. */
  source: string;
}

let taches: Tache[] = [];
new PerformanceObserver((l) => {
  for (const e of l.getEntries()) taches.push({ ms: e.duration, source: '' });
}).observe({ type: 'longtask' });
try {
  new PerformanceObserver((l) => {
    for (const e of l.getEntries() as (PerformanceEntry & { scripts?: { duration: number; sourceFunctionName: string; sourceURL: string; invoker: string }[] })[]) {
      const s = [...(e.scripts ?? [])].sort((a, b) => b.duration - a.duration)[0];
      if (s) taches.push({ ms: -1, source: `${s.invoker} → ${s.sourceFunctionName || '?'} (${s.sourceURL.split('/').pop()}) ${s.duration.toFixed(0)} ms` });
    }
  }).observe({ type: 'long-animation-frame' });
} catch {
  /* older engines: durations only */
}

export interface Mesure {
  ms: number;
  /** Longest main-thread task, 0 when none reached the 50 ms the browser reports. */
  tache: number;
  source: string;
  etapes: number;
  extra?: number;
}

async function mesurer(travail: (suivi: (texte: string) => void) => Promise<number | void>): Promise<Mesure> {
  await new Promise((ok) => setTimeout(ok, 150));
  taches = [];
  let etapes = 0;
  const t0 = performance.now();
  const extra = await travail(() => etapes++);
  const ms = performance.now() - t0;
  await new Promise((ok) => setTimeout(ok, 150));
  const longues = taches.filter((t) => t.ms > 0);
  const sources = taches.filter((t) => t.ms < 0).map((t) => t.source);
  const tache = Math.max(0, ...longues.map((t) => t.ms));
  return { ms, tache, source: tache > 100 ? sources.sort((a, b) => parseFloat(b.split(') ')[1]) - parseFloat(a.split(') ')[1]))[0] ?? '' : '', etapes, extra: extra ?? undefined };
}

const ADD = moduleParId('module2')!;
const PHRASE = 'phrase-du-bench';
let texteSauvegarde = '';
let textePaquet = '';

/** The bills of the last 30 evenings, newest first, as the register lists them. */
async function billsDuMois(): Promise<Valeurs[]> {
  const toutes = (await lireTable(ADD.table)) as Valeurs[];
  const limite = Date.now() - 30 * 86400e3;
  return toutes.filter((f) => Date.parse(String(f.cree_le)) >= limite).sort(comparateur(ADD, 'date_vente', 'desc'));
}

(window as unknown as { __bench: unknown }).__bench = {
  tailles: { annee: ANNEE, dixMille: proportion(10000) },
  async generer(additions: number) {
    const t0 = performance.now();
    const n = await ecrireAnnee(additions === ANNEE.additions ? ANNEE : proportion(additions));
    return { n, ms: performance.now() - t0 };
  },
  /** Reading what the home's evening section reads, then computing and painting it from those records. */
  async soiree() {
    const t0 = performance.now();
    const r = await lireRegistresAccueil(new Date(), COUPURE_DEFAUT);
    const lecture = performance.now() - t0;
    const t1 = performance.now();
    chiffresAccueil(r, new Date());
    const calcul = performance.now() - t1;
    await peindreSoiree(r);
    return { lecture, calcul, peinture: await peindreSoiree(r) };
  },
  async pdfMois() {
    const lignes = await billsDuMois();
    const d = descriptionListe(ADD, lignes, structureParDefaut(), 'landscape', preferencesParDefaut(), `État — ${ADD.nom}`);
    return mesurer(async () => {
      const b64 = await pdfEnBase64(d);
      if (b64.length < 1000) throw new Error('PDF vide');
      return lignes.length;
    });
  },
  async exportSauvegarde() {
    const m = await mesurer((suivi) => exporterSauvegarde({ nomOrganisme: 'Bench' }, PHRASE, suivi).then(() => undefined));
    // The file's text for the restore, built outside the measure.
    texteSauvegarde = atob(await enveloppeEnBase64(await chiffrerSauvegarde(await construirePayload({ nomOrganisme: 'Bench' }), PHRASE)));
    return m;
  },
  restaurerSauvegarde: () => {
    // The chosen file, as the settings hand it over.
    const fichier = new Blob([texteSauvegarde], { type: 'application/json' });
    return mesurer((suivi) => restaurerDepuisTexte(fichier, PHRASE, 'bench', suivi).then((r) => r.lignesRestaurees));
  },
  async exportPaquet() {
    const m = await mesurer((suivi) => exporterPaquetSync(suivi).then(() => undefined));
    textePaquet = JSON.stringify(await construirePaquet());
    return m;
  },
  importPaquet: () => {
    // The chosen file, as the team screen hands it over.
    const fichier = new Blob([textePaquet], { type: 'application/json' });
    return mesurer(async (suivi) => {
      const r = await importerTextePaquet(fichier, 'bench', suivi);
      if ('erreur' in r) throw new Error(r.erreur);
      return r.ajoutes + r.misAJour;
    });
  },
  /** The journal check beside one plain ordered read of the same entries. */
  async journal(verifier: boolean) {
    if (!verifier) return mesurer(() => db.journal.orderBy('horodatage').toArray().then((e) => e.length));
    return mesurer(async (suivi) => {
      const r = await verifierJournal({ progression: () => suivi('') });
      if (!r.intact) throw new Error(`journal rompu à ${r.anomalieIndex}`);
      return r.total;
    });
  },
  async exportCsv() {
    const lignes = ((await lireTable(ADD.table)) as Valeurs[]).sort(comparateur(ADD, 'date_vente', 'desc'));
    let message = '';
    const a = actionsCsv({ module: ADD, chemin: cheminMagasin('bench', false), peutEcrire: true, signaler: (t) => (message = t), apresImport: () => undefined });
    const m = await mesurer(() => a.exporter(lignes).then(() => lignes.length));
    if (!message.includes('exportée')) throw new Error(message);
    return m;
  },
  /** Imports as many rows as the bills register holds, written back as new records. */
  async importCsv() {
    const texte = ecrireCsv(ADD, (await lireTable(ADD.table)) as Valeurs[]);
    // The register's own export: every row carries a stored code, so it updates those records (refused by default).
    return mesurer(async (suivi) => (await importerCsv(ADD, texte, cheminMagasin('bench', false), () => suivi(''), 'mettreAJour')).n);
  },
};
