// How a waiter tells one record from another on a phone: a title naming the record itself (not the
// record it points to) and a list row showing what the register names as its landmarks.
import { texteOuVide } from '../texte';
import { moduleParTable, referenceAffichage } from './catalogue';
import { champParCle, type DefinitionModule, type Valeurs } from './modele';
import { colonnesTelephone, type ColonneTelephone } from './liste';

/**
 * A code with its middle left out: "TAB-2026-9846" → "TAB-…-9846". The last part is what tells
 * two records of one year apart, so it is never cut.
 */
export function codeCourt(code: string): string {
  const parties = code.trim().split('-');
  if (parties.length < 3 || parties.some((p) => p === '')) return code.trim();
  return `${parties[0]}-…-${parties[parties.length - 1]}`;
}

/** A landmark's value as a phone shows it: an option keeps its name before " — " ("Table 3"). */
export function valeurRepere(module: DefinitionModule, cle: string, fiche: Valeurs): string {
  const texte = texteOuVide(fiche[cle]).trim();
  const c = champParCle(module, cle);
  if (c?.options && c.options.length > 0) return texte.split(' — ')[0].trim();
  return texte;
}

const valeursReperes = (module: DefinitionModule, cles: readonly string[], fiche: Valeurs) =>
  cles.map((k) => valeurRepere(module, k, fiche)).filter((t) => t !== '');

function codeFiche(module: DefinitionModule, fiche: Valeurs): string {
  const code = texteOuVide(fiche[module.colonnes[0]]).trim();
  return code !== '' ? codeCourt(code) : texteOuVide(fiche.id).slice(0, 8);
}

/**
 * A record named where its register is not on screen: "Addition TAB-…-8183 · Table 3" where the
 * register names landmarks (its title says what it is), "Carte… · PRD-…" elsewhere.
 */
export function nomFicheRegistre(table: string, fiche: Valeurs | undefined, id: string): string {
  const module = moduleParTable(table);
  if (!module || !fiche) return `${module?.nom ?? table} · ${id.slice(0, 12)}`;
  return module.reperes ? titreFiche(module, fiche) : `${module.nom} · ${titreFiche(module, fiche) || id.slice(0, 12)}`;
}

/**
 * The record's name in its action sheet, its row menu and its deletion: "Addition TAB-…-9846 · Table 3"
 * where the register names landmarks, its display reference elsewhere.
 */
export function titreFiche(module: DefinitionModule, fiche: Valeurs): string {
  const r = module.reperes;
  if (!r) return referenceAffichage(fiche);
  return [`${r.nom} ${codeFiche(module, fiche)}`, ...valeursReperes(module, r.titre, fiche)].join(' · ');
}

export interface DispositionTelephone {
  colonnes: ColonneTelephone[];
  /** Columns left out of the row and shown under the first cell instead, after the short code. */
  sousLigne: string[];
}

/**
 * The phone table of a register. Where it names landmarks, its first cell holds them with the short
 * code and the filler columns under them, and only the money and status columns stay beside it,
 * so nothing a waiter looks for is cut at 390 px.
 */
export function dispositionTelephone(module: DefinitionModule): DispositionTelephone {
  const colonnes = colonnesTelephone(module);
  if (!module.reperes || colonnes.length === 0) return { colonnes, sousLigne: [] };
  const gardees = colonnes.filter((c, i) => i === 0 || c.argent || champParCle(module, c.cle)?.type === 'statut');
  return { colonnes: gardees, sousLigne: colonnes.filter((c) => !gardees.includes(c)).map((c) => c.cle) };
}

/** The two lines of a first cell with landmarks: what the register names, then code and fillers. */
export function lignesIdentite(module: DefinitionModule, sousLigne: readonly string[], fiche: Valeurs): [string, string] {
  const haut = valeursReperes(module, module.reperes?.ligne ?? [], fiche).join(' · ');
  const bas = [codeFiche(module, fiche), ...sousLigne.map((k) => texteOuVide(fiche[k]).trim()).filter((t) => t !== '')];
  return [haut, bas.join(' · ')];
}
