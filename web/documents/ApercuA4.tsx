// The A4 preview: drawn pages (or the shell's rendered PDF pages), zoom, pages, orientation and actions.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { texteErreur } from '../texte';
import { useDialogueModal } from '../platform/useDialogueModal';
import { paginer, lignesParPage, pourcentage, tailleFeuille, zoomAjuste, zoomChange, zoomPas, type ModeZoom } from './apercu';
import type { DescriptionDocument } from './description';
import { Feuille } from './Feuille';
import { libelleCourtOrientation, type Orientation } from './orientation';
import { partagerFichier, rendrePagesPdf, renduNatifDisponible } from '../platform/partage';
import type { PagePdfNative } from '../platform/android';
import './documents.css';

export interface ApercuA4Props {
  description: DescriptionDocument;
  genererPdf: () => Promise<{ ok: boolean; base64: string }>;
  nomFichierPartage?: string;
  /** The register screen's status line. */
  messageEcran: string;
  onOrientation: (o: Orientation) => void;
  onImprimer: () => Promise<void>;
  onEnregistrer: (ouvrirApres: boolean) => Promise<void>;
  /** One record: the WhatsApp summary instead of a file. */
  onPartager?: () => Promise<void> | void;
  onFermer: () => void;
}

/** Heights of the measuring sheet, in CSS pixels; zero everywhere when nothing is laid out. */
function mesurer(el: HTMLElement | null, nombre: number) {
  const h = (sel: string) => (el?.querySelector(sel) as HTMLElement | null)?.getBoundingClientRect().height ?? 0;
  const lignes = Array.from({ length: nombre }, (_, i) => h(`[data-ligne="${i}"]`));
  const style = el ? getComputedStyle(el) : null;
  const padding = style ? (parseFloat(style.paddingTop) || 0) + (parseFloat(style.paddingBottom) || 0) : 0;
  // Margins around the footer (18 px) and above the signature (22 px), the table frame, and slack.
  const fixe = padding + h('[data-mesure="tete"]') + h('[data-mesure="entetes"]') + h('[data-mesure="pied"]') + 18 + 4;
  const fin = h('[data-mesure="totaux"]') + h('[data-mesure="signature"]') + 22;
  return { lignes, fixe, fin };
}

export function ApercuA4(p: ApercuA4Props) {
  const d = p.description;
  const o = d.orientation ?? 'portrait';
  const feuille = tailleFeuille(o);
  const [zoom, setZoom] = useState(1);
  const [mode, setMode] = useState<ModeZoom>('width');
  const [page, setPage] = useState(1);
  const [pleinEcran, setPleinEcran] = useState(false);
  const [message, setMessage] = useState('');
  const [messageNatif, setMessageNatif] = useState('');
  const [natives, setNatives] = useState<PagePdfNative[]>([]);
  const [pages, setPages] = useState(() => paginer(d.lignes.map(() => 0), lignesParPage(o), Infinity, 0).pages);
  const base64 = useRef<string | null>(null);
  const scene = useRef<HTMLDivElement>(null);
  const mesure = useRef<HTMLDivElement>(null);
  const boite = useRef<HTMLDivElement>(null);

  // Paginate by the measured rows: the last page never grows taller than A4.
  useLayoutEffect(() => {
    const m = mesurer(mesure.current, d.lignes.length);
    const disponible = m.fixe > 0 ? feuille.hauteur - m.fixe : Infinity;
    setPages(paginer(m.lignes, lignesParPage(o), disponible, m.fin).pages);
  }, [d, o, feuille.hauteur]);

  // A new orientation or title starts again from page 1, fitted to the width.
  useEffect(() => {
    setPage(1);
    setMode('width');
  }, [o, d.titre]);

  // Native pages where the shell renders PDFs; on failure the drawn sheet stays.
  useEffect(() => {
    base64.current = null;
    setNatives([]);
    if (!renduNatifDisponible()) return;
    let actif = true;
    setMessageNatif('Rendu interne du PDF officiel en cours…');
    void (async () => {
      try {
        const r = await p.genererPdf();
        base64.current = r.base64;
        const rendu = await rendrePagesPdf(r.base64, o === 'landscape' ? 1400 : 1200);
        if (actif && rendu.ok) setNatives(rendu.pages);
      } catch {
        /* the drawn sheet stays */
      } finally {
        if (actif) setMessageNatif('');
      }
    })();
    return () => {
      actif = false;
    };
  }, [o, d.titre, d.lignes.length]);

  const nombrePages = natives.length > 0 ? natives.length : pages.length;
  const numero = Math.min(page, nombrePages);
  const hauteurPage =
    natives.length > 0 && natives[0].widthPx > 0 ? Math.round((feuille.largeur * natives[0].heightPx) / natives[0].widthPx) : feuille.hauteur;

  const ajuster = useCallback(() => {
    const el = scene.current;
    if (!el) return;
    const z = zoomAjuste(mode, { largeur: el.clientWidth, hauteur: el.clientHeight }, { largeur: feuille.largeur, hauteur: hauteurPage });
    if (z !== null) setZoom((actuel) => (zoomChange(actuel, z) ? z : actuel));
  }, [mode, feuille.largeur, hauteurPage]);

  useLayoutEffect(ajuster, [ajuster, pleinEcran]);
  useEffect(() => {
    window.addEventListener('resize', ajuster);
    const obs = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(ajuster);
    if (scene.current) obs?.observe(scene.current);
    return () => {
      window.removeEventListener('resize', ajuster);
      obs?.disconnect();
    };
  }, [ajuster]);

  useDialogueModal(boite, p.onFermer);

  const court = libelleCourtOrientation(o);
  async function action(texte: string, f: () => Promise<void>) {
    setMessage(texte);
    try {
      await f();
    } finally {
      setMessage('');
    }
  }

  async function partager() {
    if (p.onPartager) return void (await p.onPartager());
    setMessage('Préparation du partage PDF…');
    try {
      const b64 = base64.current ?? (await p.genererPdf()).base64;
      base64.current = b64;
      const r = await partagerFichier(p.nomFichierPartage || `document-velmor-${o}.pdf`, 'application/pdf', b64, d.titre);
      setMessage(r.message);
    } catch (e) {
      void texteErreur(e);
      setMessage('Partage PDF impossible.');
    }
  }

  const [debut, fin] = pages[numero - 1] ?? [0, 0];
  const statut = message || p.messageEcran || messageNatif;

  return (
    <div className="velmor-dialogue-fond velmor-apercu-fond">
      <div
        ref={boite}
        role="dialog"
        aria-modal="true"
        aria-label={`Visualiseur PDF A4 : ${d.titre}`}
        tabIndex={-1}
        className={`velmor-apercu-document${pleinEcran ? ' plein-ecran' : ''}`}
      >
        <div className="velmor-apercu-barre">
          <button type="button" className="velmor-bouton discret" aria-label="Retour à l'écran précédent" onClick={p.onFermer}>
            Retour
          </button>
          <h2 className="velmor-apercu-titre">{d.titre}</h2>
          <button type="button" className="velmor-bouton discret" aria-label="Fermer le visualiseur documentaire" onClick={p.onFermer}>
            Fermer
          </button>
        </div>
        <div className="velmor-apercu-zoom">
          <button type="button" className="velmor-bouton petit" aria-label="Zoom arrière" onClick={() => (setMode('manual'), setZoom((z) => zoomPas(z, -1)))}>
            −
          </button>
          <span className="velmor-apercu-pourcentage">{pourcentage(zoom)}</span>
          <button type="button" className="velmor-bouton petit" aria-label="Zoom avant" onClick={() => (setMode('manual'), setZoom((z) => zoomPas(z, 1)))}>
            +
          </button>
          <button type="button" className={`velmor-bouton petit${mode === 'width' ? ' primaire' : ''}`} title="Ajuster à la largeur" aria-pressed={mode === 'width'} onClick={() => setMode('width')}>
            Largeur
          </button>
          <button type="button" className={`velmor-bouton petit${mode === 'page' ? ' primaire' : ''}`} title="Ajuster à la page entière" aria-pressed={mode === 'page'} onClick={() => setMode('page')}>
            Page
          </button>
          <button type="button" className="velmor-bouton petit" onClick={() => setPleinEcran((x) => !x)}>
            {pleinEcran ? 'Réduire' : 'Plein écran'}
          </button>
          <div role="group" aria-label="Orientation A4" className="velmor-apercu-groupe">
            {(['portrait', 'landscape'] as const).map((x) => (
              <button key={x} type="button" className={`velmor-bouton petit${o === x ? ' primaire' : ''}`} aria-pressed={o === x} onClick={() => p.onOrientation(x)}>
                {libelleCourtOrientation(x)}
              </button>
            ))}
          </div>
          <div className="velmor-apercu-groupe">
            <button type="button" className="velmor-bouton petit" disabled={numero <= 1} onClick={() => setPage(numero - 1)}>
              Préc.
            </button>
            <span>{`Page ${numero} / ${nombrePages}`}</span>
            <button type="button" className="velmor-bouton petit" disabled={numero >= nombrePages} onClick={() => setPage(numero + 1)}>
              Suiv.
            </button>
          </div>
        </div>
        <div ref={scene} className="velmor-apercu-scene">
          <div className="velmor-apercu-cadre" style={{ width: Math.ceil(feuille.largeur * zoom), height: Math.ceil(hauteurPage * zoom) }}>
            <div style={{ transform: `scale(${zoom})`, transformOrigin: 'top left', width: feuille.largeur }}>
              {natives.length > 0 ? (
                <img
                  className="velmor-feuille-native"
                  src={natives[numero - 1].dataUrl}
                  alt={`Page PDF ${numero} sur ${natives.length} — ${d.titre}`}
                  width={feuille.largeur}
                />
              ) : (
                <Feuille d={d} debut={debut} fin={fin} numero={numero} total={nombrePages} derniere={numero === nombrePages} />
              )}
            </div>
          </div>
          <div className="velmor-apercu-mesure">
            <Feuille ref={mesure} d={d} debut={0} fin={d.lignes.length} numero={1} total={1} derniere mesure />
          </div>
        </div>
        <div className="velmor-apercu-actions">
          <p className="velmor-apercu-statut" role="status">
            {statut}
          </p>
          <button type="button" className="velmor-bouton" onClick={() => void action(`Ouverture de la boîte d'impression A4 ${court}…`, p.onImprimer)}>
            Imprimer
          </button>
          <button type="button" className="velmor-bouton primaire" onClick={() => void action(`Enregistrement du PDF A4 ${court}…`, () => p.onEnregistrer(false))}>
            Enregistrer PDF
          </button>
          <button type="button" className="velmor-bouton" onClick={() => void partager()}>
            Partager
          </button>
          <button type="button" className="velmor-bouton" title="Ouvrir dans une application PDF externe (facultatif)" onClick={() => void p.onEnregistrer(true)}>
            Externe
          </button>
        </div>
      </div>
    </div>
  );
}
