// The A4 preview: drawn pages (or the shell's rendered PDF pages), zoom, pages, orientation and actions.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { texteErreur } from '../texte';
import { Dialogue } from '../ui/Dialogue';
import { PADDING_CSS, type Densite } from './alignement';
import { lignesParPage, pourcentage, tailleFeuille, zoomAjuste, zoomChange, zoomPas, type ModeZoom } from './apercu';
import { hauteursLignes, largeursColonnes, mesureurParCaracteres, type Mesureur } from './mesureLignes';
import { paginer, type PlagePage } from './pagination';
import type { DescriptionDocument } from './description';
import { Feuille } from './Feuille';
import { libelleCourtOrientation, type Orientation } from './orientation';
import { partagerFichier, rendrePagesPdf, renduNatifDisponible } from '../platform/partage';
import type { PagePdfNative } from '../platform/hoteInterface';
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

const pixels = (v: string) => parseFloat(v) || 0;

/** The canvas font of an element, as its computed style draws it. */
function police(el: Element): string {
  const c = getComputedStyle(el);
  return `${c.fontStyle} ${c.fontWeight} ${c.fontSize} ${c.fontFamily}`;
}

function mesureurCanvas(font: string): Mesureur {
  const ctx = document.createElement('canvas').getContext('2d');
  if (!ctx) return (t) => t.length * 7;
  ctx.font = font;
  return mesureurParCaracteres((c) => ctx.measureText(c).width);
}

/** Vertical and horizontal padding of a density, from its CSS shorthand ("10px 12px"). */
function paddingDensite(densite: string | undefined): { v: number; h: number } {
  const [v, h] = (PADDING_CSS[(densite ?? 'normal') as Densite] ?? PADDING_CSS.normal).split(' ').map(pixels);
  return { v, h: h ?? v };
}

/** Column widths of the drawn table, from the measuring sheet's fonts and width. */
function mesurerLargeurs(el: HTMLElement | null, d: DescriptionDocument): number[] | null {
  const table = el?.querySelector('table');
  const th = table?.querySelector('th');
  if (!table || !th) return null;
  const td = table.querySelector('tbody td') ?? th;
  const pad = paddingDensite(d.densiteTableau);
  return largeursColonnes(d.entetes, d.lignes, table.clientWidth, {
    pourcentages: d.largeursColonnes,
    mesurerEntete: mesureurCanvas(police(th)),
    mesurer: mesureurCanvas(police(td)),
    marge: 2 * pad.h + 2,
  });
}

/**
 * Pages of the drawn sheet: the measuring sheet (header, first row, totals and signature laid out at
 * the fixed column widths) gives the room for rows and the closing block; every row's height comes
 * from its texts' widths, once per document, without laying the rows out.
 */
function mesurerPages(el: HTMLElement | null, d: DescriptionDocument, largeurs: readonly number[], hauteurFeuille: number, maxLignes: number): PlagePage[] {
  const corps = el?.querySelector('tbody');
  const pied = el?.querySelector<HTMLElement>('[data-mesure="pied"]');
  const rangee = corps?.querySelector('tr');
  if (!el || !pied) return paginer(d.lignes.map(() => 0), { maxLignes, disponible: Infinity, fin: 0 });
  const haut = el.getBoundingClientRect().top;
  const style = getComputedStyle(el);
  // Room for rows: from the top of the body rows down to the footer, its 18 px margin and the padding.
  const debutLignes = (corps?.getBoundingClientRect().top ?? haut) - haut;
  const bas = pied.getBoundingClientRect().height + 18 + pixels(style.paddingBottom);
  const disponible = hauteurFeuille - debutLignes - bas - 2;
  const dernier = el.querySelector<HTMLElement>('[data-mesure="signature"]') ?? el.querySelector<HTMLElement>('tfoot');
  const finRangees = rangee?.getBoundingClientRect().bottom ?? corps?.getBoundingClientRect().bottom ?? haut;
  const fin = dernier ? dernier.getBoundingClientRect().bottom - finRangees : 0;
  if (!rangee) return paginer([], { maxLignes, disponible, fin });

  const cellules = [...rangee.querySelectorAll('td')];
  const hauteurLigne = pixels(getComputedStyle(cellules[0]).lineHeight) || 17;
  const pad = paddingDensite(d.densiteTableau);
  const colonnes = largeurs.map((l, j) => ({ largeur: l - 2 * pad.h - 1, mesurer: mesureurCanvas(police(cellules[j] ?? cellules[0])) }));
  const verticaux = Object.fromEntries(Object.keys(PADDING_CSS).map((k) => [k, 2 * paddingDensite(k).v]));
  const parDefaut = 2 * pad.v;
  const padding = (i: number, j: number) => verticaux[d.alignementsCellules?.[i]?.[j]?.pad ?? ''] ?? parDefaut;
  // What borders add, from the first row as laid out.
  const sans = hauteursLignes(d.lignes.slice(0, 1), colonnes, { hauteurLigne, padding, bordure: 0 })[0];
  const mesuree = rangee.getBoundingClientRect().height;
  const bordure = mesuree - sans >= 0 && mesuree - sans <= 4 ? mesuree - sans : 1;
  const hauteurs = hauteursLignes(d.lignes, colonnes, { hauteurLigne, padding, bordure });
  return paginer(hauteurs, { maxLignes, disponible, fin });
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
  const [largeurs, setLargeurs] = useState<{ d: DescriptionDocument; l: number[] } | null>(null);
  const [pages, setPages] = useState(() => paginer(d.lignes.map(() => 0), { maxLignes: lignesParPage(o), disponible: Infinity, fin: 0 }));
  const base64 = useRef<string | null>(null);
  const scene = useRef<HTMLDivElement>(null);
  const mesure = useRef<HTMLDivElement>(null);

  // Once per document: column widths, then pages by the rows' heights at those widths.
  const largeursD = largeurs?.d === d ? largeurs.l : undefined;
  useLayoutEffect(() => {
    const l = mesurerLargeurs(mesure.current, d);
    setLargeurs(l ? { d, l } : null);
  }, [d]);
  useLayoutEffect(() => {
    if (largeursD) setPages(mesurerPages(mesure.current, d, largeursD, feuille.hauteur, lignesParPage(o)));
  }, [largeursD, d, o, feuille.hauteur]);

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
    <Dialogue
      titre={d.titre}
      nom={`Visualiseur PDF A4 : ${d.titre}`}
      onFermer={p.onFermer}
      className={`velmor-apercu-document${pleinEcran ? ' plein-ecran' : ''}`}
      avant={
        <button type="button" className="velmor-bouton discret" aria-label="Retour à l'écran précédent" onClick={p.onFermer}>
          Retour
        </button>
      }
      entete={
        <button type="button" className="velmor-bouton discret" aria-label="Fermer le visualiseur documentaire" onClick={p.onFermer}>
          Fermer
        </button>
      }
    >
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
              <Feuille d={d} debut={debut} fin={fin} numero={numero} total={nombrePages} derniere={numero === nombrePages} largeurs={largeursD} />
            )}
          </div>
        </div>
        <div className="velmor-apercu-mesure">
          <Feuille ref={mesure} d={d} debut={0} fin={Math.min(1, d.lignes.length)} numero={1} total={1} derniere mesure largeurs={largeursD} />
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
    </Dialogue>
  );
}
