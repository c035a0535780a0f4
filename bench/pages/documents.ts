// Bench page: renders documents as the register screen does (worker) and, for reference, on the
// main thread, timing each and recording the longest main-thread task.
import { moduleParId } from '../../web/engine/catalogue';
import type { Valeurs } from '../../web/engine/modele';
import { preferencesParDefaut } from '../../web/documents/alignement';
import { descriptionListe } from '../../web/documents/description';
import { pdfEnBase64 } from '../../web/documents/pdf';
import { rendreDescription } from '../../web/documents/moteurPdf';
import { structureParDefaut } from '../../web/profile/structure';

async function mesurer(action: () => Promise<string>): Promise<{ ms: number; blocageMs: number; octets: number }> {
  let blocageMs = 0;
  const observateur = new PerformanceObserver((liste) => {
    for (const t of liste.getEntries()) blocageMs = Math.max(blocageMs, t.duration);
  });
  observateur.observe({ type: 'longtask' });
  const t0 = performance.now();
  const b64 = await action();
  const ms = performance.now() - t0;
  await new Promise((ok) => setTimeout(ok, 100));
  for (const t of observateur.takeRecords()) blocageMs = Math.max(blocageMs, t.duration);
  observateur.disconnect();
  return { ms, blocageMs, octets: Math.floor((b64.length * 3) / 4) };
}

const module = moduleParId('module2')!;

function liste(n: number) {
  const fiches: Valeurs[] = Array.from({ length: n }, (_, i) => ({
    ...module.exemples[i % module.exemples.length],
    id: `bench-${i}`,
    numero_ticket: `TAB-2026-${String(i).padStart(4, '0')}`,
    montant_total: 1000 + i,
    reste_a_payer: i % 7,
  }));
  return descriptionListe(module, fiches, structureParDefaut(), 'landscape', preferencesParDefaut(), `État — ${module.nom}`);
}

(window as unknown as { __bench: unknown }).__bench = {
  premier: () => mesurer(() => pdfEnBase64(liste(3))),
  travailleur: (n: number) => mesurer(() => pdfEnBase64(liste(n))),
  filPrincipal: (n: number) => mesurer(() => rendreDescription(liste(n))),
  colonnes: () => liste(1).entetes.length,
};
