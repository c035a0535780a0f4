// The list view: indicators, search bar, selection bar and the wide or phone table. Rows are
// windowed against the page scroll so that thousands of records stay fast and all reachable.
import { useLayoutEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { texteOuVide } from '../texte';
import { useWindowVirtualizer } from '@tanstack/react-virtual';
import {
  champParCle,
  champStatut,
  estMonetaire,
  type DefinitionChamp,
  type DefinitionModule,
  type Valeurs,
} from '../engine/modele';
import { Badge, Marques } from './FicheDetail';
import {
  estExemple,
  fichesComptees,
  texteHorsTotaux,
  totauxColonnes,
  TOUS,
  valeurPremiereColonne,
  type Sens,
} from '../engine/liste';
import { dispositionTelephone, lignesIdentite, titreFiche } from '../engine/reperes';
import { formaterMontant, nombre } from '../engine/valeurs';
import { champDate, dateAvecSoiree } from '../engine/soirees';
import { LIGNE_ENTETE, PADDING_CSS, resoudreAlignement, type PreferencesTableau } from '../documents/alignement';
import type { CibleAlignement } from './useDocumentsModule';

export interface ListeFichesProps {
  module: DefinitionModule;
  devise: string;
  /** The "Fin de soirée" cut-off: a record made after midnight shows the evening it counts in. */
  coupure?: number;
  telephone: boolean;
  chargement: boolean;
  total: number;
  affichees: readonly Valeurs[];
  indicateurs: readonly string[];
  recherche: string;
  filtreStatut: string;
  triColonne: string | null;
  triSens: Sens;
  selection: readonly string[];
  peutEcrire: boolean;
  peutSupprimer: boolean;
  onRecherche: (t: string) => void;
  onFiltre: (s: string) => void;
  onTri: (cle: string) => void;
  onEffacerFiltres: () => void;
  onSelection: (ids: string[]) => void;
  onNouveau: () => void;
  onOuvrir: (f: Valeurs) => void;
  onModifier: (f: Valeurs) => void;
  onActions: (f: Valeurs) => void;
  onSupprimerSelection: () => void;
  onExporterSelection: () => void;
  /** Table layout preferences and the alignment mode of this register. */
  preferences: PreferencesTableau;
  modeAlignement: boolean;
  cible: CibleAlignement | null;
  /** Targets a header (fiche null) or a cell; `activer` also turns the mode on (double-click). */
  onCibler: (fiche: Valeurs | null, colonne: string, numero: number, activer: boolean) => void;
  /** Extra badges of a record, drawn in its first cell. */
  marques?: (fiche: Valeurs) => readonly string[] | undefined;
  /** Ids of records not synchronised: left out of the totals (their mark is among `marques`). */
  nonSynchronisees: ReadonlySet<string>;
}

/** A date cell's text that names the evening a record made after midnight counts in. */
interface TexteSoiree {
  cle: string;
  texte: (f: Valeurs) => string;
}

/** For a register whose date names an evening, once the cut-off is known. */
function texteSoiree(module: DefinitionModule, coupure: number | undefined): TexteSoiree | undefined {
  const cle = champDate(module);
  return module.dateDeSoiree && cle && coupure !== undefined ? { cle, texte: (f) => dateAvecSoiree(module, f, coupure) } : undefined;
}

function contenuCellule(c: DefinitionChamp | undefined, f: Valeurs, devise: string, soiree?: TexteSoiree): ReactNode {
  const v = f[c?.cle ?? ''];
  if (!c) return texteOuVide(v);
  if (c.type === 'statut') return v === undefined || v === null || v === '' ? '' : <Badge statut={v} />;
  const texte = texteCellule(c, f, devise, soiree);
  // A figure below zero (a stock sold past the last count) stands out.
  return estNombre(c) && nombre(v) < 0 ? <span className="velmor-negatif">{texte}</span> : texte;
}

const estNombre = (c: DefinitionChamp) => c.type === 'entier' || c.type === 'montant' || c.type === 'calcule';

/** Full text of a cell, offered as a tooltip when the column is too narrow. */
function texteCellule(c: DefinitionChamp | undefined, f: Valeurs, devise: string, soiree?: TexteSoiree): string {
  const v = f[c?.cle ?? ''];
  if (soiree && c?.cle === soiree.cle) return soiree.texte(f);
  return c && estMonetaire(c) ? formaterMontant(v, devise) : texteOuVide(v);
}

/** Keeps the windowed rows aligned with the table's place in the page. */
function useFenetrage(nombre: number, hauteurLigne: number) {
  const corps = useRef<HTMLTableSectionElement>(null);
  const [marge, setMarge] = useState(0);
  useLayoutEffect(() => {
    const el = corps.current;
    if (!el) return;
    const haut = el.getBoundingClientRect().top + window.scrollY;
    if (Math.abs(haut - marge) > 0.5) setMarge(haut);
  });
  const v = useWindowVirtualizer({ count: nombre, estimateSize: () => hauteurLigne, overscan: 8, scrollMargin: marge });
  const items = v.getVirtualItems();
  const avant = items.length ? items[0].start - marge : 0;
  const apres = items.length ? v.getTotalSize() - (items[items.length - 1].end - marge) : 0;
  return { corps, items, avant, apres };
}

function Espaceur({ hauteur, colonnes }: { hauteur: number; colonnes: number }) {
  if (hauteur <= 0) return null;
  return (
    <tr aria-hidden="true" className="velmor-espaceur">
      <td colSpan={colonnes} style={{ height: hauteur, padding: 0, border: 0 }} />
    </tr>
  );
}

/** The windowed body of both tables: only the rows in view are drawn, spacers stand for the others. */
function CorpsFenetre(p: { table: TableProps; hauteurLigne: number; colonnes: number; cellules: (f: Valeurs, rang: number) => ReactNode }) {
  const { corps, items, avant, apres } = useFenetrage(p.table.affichees.length, p.hauteurLigne);
  return (
    <tbody ref={corps}>
      <Espaceur hauteur={avant} colonnes={p.colonnes} />
      {items.map((it) => {
        const f = p.table.affichees[it.index];
        return (
          <LigneFiche key={String(f.id)} p={p.table} f={f}>
            {p.cellules(f, it.index)}
          </LigneFiche>
        );
      })}
      <Espaceur hauteur={apres} colonnes={p.colonnes} />
    </tbody>
  );
}

export function ListeFiches(p: ListeFichesProps) {
  const { module } = p;
  const statut = champStatut(module);
  const choisis = useMemo(() => new Set(p.selection), [p.selection]);
  const toutesChoisies = p.affichees.length > 0 && p.affichees.every((f) => choisis.has(String(f.id)));

  const basculer = (id: string) =>
    p.onSelection(choisis.has(id) ? p.selection.filter((x) => x !== id) : [...p.selection, id]);
  const basculerTout = () => {
    if (p.selection.length === p.affichees.length) p.onSelection([]);
    else {
      const tous = new Set(p.selection);
      for (const f of p.affichees) tous.add(String(f.id));
      p.onSelection([...tous]);
    }
  };

  const horsTotaux = texteHorsTotaux(p.affichees, p.nonSynchronisees);

  let corps: ReactNode;
  if (p.chargement) corps = <p className="velmor-liste-vide">Chargement des données locales...</p>;
  else if (p.total === 0)
    corps = (
      <div className="velmor-liste-vide">
        <p>{`Aucun élément enregistré dans ${module.nom}.`}</p>
        {p.peutEcrire && (
          <button type="button" className="velmor-bouton primaire" onClick={p.onNouveau}>
            Créer le premier élément
          </button>
        )}
      </div>
    );
  else if (p.affichees.length === 0)
    corps = (
      <div className="velmor-liste-vide">
        <p>Aucun résultat ne correspond à votre recherche ou à vos filtres.</p>
        <button type="button" className="velmor-bouton" onClick={p.onEffacerFiltres}>
          Effacer les filtres
        </button>
      </div>
    );
  else if (p.telephone && !p.modeAlignement) corps = <TableTelephone {...p} choisis={choisis} basculer={basculer} toutesChoisies={toutesChoisies} basculerTout={basculerTout} />;
  else corps = <TableLarge {...p} choisis={choisis} basculer={basculer} toutesChoisies={toutesChoisies} basculerTout={basculerTout} />;

  return (
    <div className="velmor-liste">
      <div className="velmor-indicateurs">
        {module.indicateurs.map((ind, i) => (
          <div className="velmor-indicateur" key={ind.libelle}>
            <div className="velmor-indicateur-libelle">{ind.libelle}</div>
            <div className="velmor-indicateur-valeur">{p.indicateurs[i]}</div>
          </div>
        ))}
      </div>
      {horsTotaux && (
        <p className="velmor-hors-totaux" role="note">
          {horsTotaux}
        </p>
      )}
      <div className="velmor-barre-recherche">
        <input
          type="search"
          placeholder="Rechercher…"
          aria-label={`Rechercher dans ${module.nom}`}
          value={p.recherche}
          onChange={(e) => p.onRecherche(e.target.value)}
        />
        {statut && (statut.options?.length ?? 0) > 0 && (
          <select aria-label="Filtrer par statut" value={p.filtreStatut} onChange={(e) => p.onFiltre(e.target.value)}>
            <option value={TOUS}>Tous</option>
            {statut.options!.map((o) => (
              <option key={o} value={o}>
                {o}
              </option>
            ))}
          </select>
        )}
        {p.peutEcrire && (
          <button
            type="button"
            className="velmor-bouton primaire carre"
            aria-label={`Ajouter ${module.objetCentral}`}
            title={`Ajouter ${module.objetCentral}`}
            onClick={p.onNouveau}
          >
            +
          </button>
        )}
      </div>
      {p.selection.length > 0 && (
        <div className="velmor-barre-selection">
          {p.peutSupprimer && (
            <button type="button" className="velmor-bouton destructif" onClick={p.onSupprimerSelection}>
              {`Supprimer (${p.selection.length})`}
            </button>
          )}
          <button type="button" className="velmor-bouton" onClick={p.onExporterSelection}>
            Exporter PDF sélection
          </button>
        </div>
      )}
      {corps}
    </div>
  );
}

type TableProps = ListeFichesProps & {
  choisis: ReadonlySet<string>;
  basculer: (id: string) => void;
  toutesChoisies: boolean;
  basculerTout: () => void;
};

/** A checkbox inside its label, so that on a phone the whole label is the target a thumb hits. */
function CaseTout({ p }: { p: TableProps }) {
  return (
    <label className="velmor-case">
      <input type="checkbox" aria-label="Tout sélectionner" checked={p.toutesChoisies} onChange={p.basculerTout} />
    </label>
  );
}

/** A record's row in either table: the selection box, then the table's own cells. */
function LigneFiche({ p, f, children }: { p: TableProps; f: Valeurs; children: ReactNode }) {
  const id = String(f.id);
  return (
    <tr className={p.choisis.has(id) ? 'velmor-ligne-choisie' : undefined}>
      <td className="velmor-col-choix">
        <label className="velmor-case">
          <input
            type="checkbox"
            aria-label={`Sélectionner ${valeurPremiereColonne(p.module, f)}`}
            checked={p.choisis.has(id)}
            onChange={() => p.basculer(id)}
          />
        </label>
      </td>
      {children}
    </tr>
  );
}

/** Inline alignment and padding of a head or cell, from the register's table layout preferences. */
/**
 * The first cell: the sample badge and the value may be cut with an ellipsis, the check badges
 * ("Plafond dépassé") never are: they keep their width beside the value.
 */
function PremiereCellule({ p, f, exemple, children }: { p: TableProps; f: Valeurs; exemple?: string; children: ReactNode }) {
  return (
    <span className="velmor-cellule-marquee">
      <span className="velmor-cellule-texte">
        {exemple && estExemple(f) && <span className="velmor-badge velmor-badge-exemple">{exemple}</span>}
        {children}
      </span>
      <Marques marques={p.marques?.(f)} />
    </span>
  );
}

function styleAligne(p: TableProps, ligne: string, cle: string, champ: DefinitionChamp | undefined) {
  const a = resoudreAlignement(p.preferences, ligne, cle, champ);
  return { textAlign: a.h, verticalAlign: a.v, padding: PADDING_CSS[a.pad] } as const;
}

const estCible = (p: TableProps, ligne: string, cle: string) =>
  p.modeAlignement && p.cible !== null && p.cible.ligne === ligne && p.cible.colonne === cle;

function TableLarge(p: TableProps) {
  const { module } = p;
  const soiree = texteSoiree(module, p.coupure);
  const colonnes = module.colonnes.slice(0, 6).map((k) => ({ cle: k, champ: champParCle(module, k) }));
  const nb = colonnes.length + 2;
  return (
    <table className="velmor-table velmor-table-large" style={{ ['--velmor-padding-cellule' as string]: PADDING_CSS[p.preferences.densiteGlobale] }}>
      <thead>
        <tr>
          <th className="velmor-col-choix">
            <CaseTout p={p} />
          </th>
          {colonnes.map(({ cle, champ }) => (
            <th
              key={cle}
              aria-sort={p.triColonne === cle ? (p.triSens === 'asc' ? 'ascending' : 'descending') : undefined}
              style={styleAligne(p, LIGNE_ENTETE, cle, champ)}
              className={estCible(p, LIGNE_ENTETE, cle) ? 'velmor-cible-alignement' : undefined}
            >
              <button
                type="button"
                className="velmor-tri"
                title={p.modeAlignement ? 'Cliquer pour aligner cette colonne' : 'Cliquer pour trier (double-clic pour aligner)'}
                onClick={() => (p.modeAlignement ? p.onCibler(null, cle, 0, false) : p.onTri(cle))}
                onDoubleClick={() => p.onCibler(null, cle, 0, true)}
              >
                {(champ?.libelle ?? cle) + (p.triColonne === cle ? (p.triSens === 'asc' ? ' [A-Z]' : ' [Z-A]') : '')}
              </button>
            </th>
          ))}
          <th className="velmor-col-actions">Actions</th>
        </tr>
      </thead>
      <CorpsFenetre
        table={p}
        hauteurLigne={45}
        colonnes={nb}
        cellules={(f, rang) => (
          <>
            {colonnes.map(({ cle, champ }, j) => (
              <td
                key={cle}
                title={texteCellule(champ, f, p.devise, soiree)}
                style={styleAligne(p, String(f.id), cle, champ)}
                className={estCible(p, String(f.id), cle) ? 'velmor-cible-alignement' : undefined}
                onClick={() => p.modeAlignement && p.onCibler(f, cle, rang + 1, false)}
                onDoubleClick={() => p.onCibler(f, cle, rang + 1, true)}
              >
                {j === 0 ? (
                  <PremiereCellule p={p} f={f} exemple="EXEMPLE">
                    {contenuCellule(champ, f, p.devise, soiree)}
                  </PremiereCellule>
                ) : (
                  contenuCellule(champ, f, p.devise, soiree)
                )}
              </td>
            ))}
            <td className="velmor-col-actions">
              <button type="button" className="velmor-bouton petit" onClick={() => p.onOuvrir(f)}>
                Ouvrir
              </button>
              {p.peutEcrire && (
                <button type="button" className="velmor-bouton petit" aria-label="Modifier" title="Modifier" onClick={() => p.onModifier(f)}>
                  ✎
                </button>
              )}
            </td>
          </>
        )}
      />
    </table>
  );
}

/** First cell of a register with landmarks: what a waiter looks for, then the short code and date. */
function Identite({ p, f, sousLigne }: { p: TableProps; f: Valeurs; sousLigne: readonly string[] }) {
  const [haut, bas] = lignesIdentite(p.module, sousLigne, f);
  return (
    <span className="velmor-identite">
      {haut && <strong>{haut}</strong>}
      <span className="velmor-identite-code">
        {estExemple(f) && <span className="velmor-badge velmor-badge-exemple">EX</span>}
        {bas}
      </span>
    </span>
  );
}

function TableTelephone(p: TableProps) {
  const { module } = p;
  const soiree = texteSoiree(module, p.coupure);
  const { colonnes, sousLigne } = useMemo(() => dispositionTelephone(module), [module]);
  const comptees = useMemo(() => fichesComptees(p.affichees, p.nonSynchronisees), [p.affichees, p.nonSynchronisees]);
  const totaux = useMemo(() => totauxColonnes(colonnes, comptees), [colonnes, comptees]);
  const identite = !!module.reperes;
  const avecPied = colonnes.some((c) => c.argent);
  const nb = colonnes.length + 2;
  return (
    <table className={`velmor-table velmor-table-telephone${identite ? ' velmor-table-identite' : ''}`}>
      <thead>
        <tr>
          <th className="velmor-col-choix">
            <CaseTout p={p} />
          </th>
          {colonnes.map((c) => (
            <th key={c.cle} className={`velmor-al-${c.alignement}`}>
              <button type="button" className="velmor-tri" onClick={() => p.onTri(c.cle)}>
                {c.titre + (p.triColonne === c.cle ? (p.triSens === 'asc' ? ' ▲' : ' ▼') : '')}
              </button>
            </th>
          ))}
          <th className="velmor-col-menu" aria-label="Actions">
            ⋮
          </th>
        </tr>
      </thead>
      <CorpsFenetre
        table={p}
        hauteurLigne={61}
        colonnes={nb}
        cellules={(f) => (
          <>
            {colonnes.map((c, j) => (
              <td
                key={c.cle}
                title={texteCellule(champParCle(module, c.cle), f, p.devise, soiree)}
                className={`velmor-al-${c.alignement} velmor-cellule-ouvrir`}
                onClick={() => p.onOuvrir(f)}
              >
                {j === 0 ? (
                  <PremiereCellule p={p} f={f} exemple={identite ? undefined : 'EX'}>
                    {identite ? <Identite p={p} f={f} sousLigne={sousLigne} /> : contenuCellule(champParCle(module, c.cle), f, p.devise, soiree)}
                  </PremiereCellule>
                ) : (
                  contenuCellule(champParCle(module, c.cle), f, p.devise, soiree)
                )}
              </td>
            ))}
            <td className="velmor-col-menu">
              <button
                type="button"
                className="velmor-bouton petit"
                aria-label={`Actions pour ${titreFiche(module, f)}`}
                onClick={() => p.onActions(f)}
              >
                ⋮
              </button>
            </td>
          </>
        )}
      />
      {avecPied && (
        <tfoot>
          <tr>
            <td />
            {colonnes.map((c, j) => (
              <td key={c.cle} className={`velmor-al-${c.alignement}`}>
                {j === 0 ? `Total (${comptees.length})` : c.argent ? formaterMontant(totaux[c.cle], p.devise) : ''}
              </td>
            ))}
            <td />
          </tr>
        </tfoot>
      )}
    </table>
  );
}
