// Settling the first pending conflict. Each source of conflicts has its resolver; the package one
// writes here, the Wi-Fi one (phones) answers the sharing server.
import type { Valeurs } from '../engine/modele';
import { db, noterFichesFormation, type Fiche } from '../store/base';
import { uuid } from '../store/crypto';
import { valeursChoisies } from '../replication/fusionChamps';
import { ligneeApres } from '../replication/lignee';
import { journaliser } from '../store/journal';
import type { ChoixConflit, Conflit, SourceConflit } from './conflits';
import { clePaire, remplacerConflitStocke } from './conflitsStockes';
import { noterEchanges } from './paquetSync';

export type ResultatResolution =
  | { etat: 'resolu'; message: string }
  /** The local record changed since the conflict was raised: compare again before choosing. */
  | { etat: 'rafraichi'; conflit: Conflit; message: string }
  /** The local record is gone since: nothing left to settle. */
  | { etat: 'retire'; message: string };

export type Resolveur = (c: Conflit, choix: ChoixConflit, utilisateur: string) => Promise<ResultatResolution>;

const version = (f: Valeurs) => Number(f.version_enregistrement) || 1;
const court = (id: string) => id.slice(0, 10);

export const messageResolution = (id: string, choix: ChoixConflit) =>
  `Conflit résolu sur ${court(id)} (${choix === 'local' ? 'version locale conservée' : 'version distante appliquée'}).`;

/** The side of a conflict that is this device's stored record: the other side of a stale form. */
export const cote = (c: Conflit): 'local' | 'distant' => (c.source === 'formulaire' ? 'distant' : 'local');

/**
 * Writes the chosen side with a version above both, in the transaction that drops the stored
 * conflict, so it is settled once. The written record names both versions in its lineage and the
 * pair it settled: another device holding either version takes it without asking again.
 */
export const resoudreConflitPaquet: Resolveur = async (c, choix, utilisateur) => {
  const table = db.module(c.table);
  return db.transaction('rw', [table, db.journal, db.meta], async (): Promise<ResultatResolution> => {
    const actuel = await table.get(c.id);
    const stocke = c[cote(c)];
    if (!actuel) {
      await remplacerConflitStocke(c, null);
      return { etat: 'retire', message: `La fiche ${court(c.id)} a été supprimée sur cet appareil depuis le conflit : rien à arbitrer.` };
    }
    if (actuel.op_uuid !== stocke.op_uuid || actuel.version_enregistrement !== stocke.version_enregistrement) {
      const conflit = { ...c, [cote(c)]: actuel };
      await remplacerConflitStocke(c, conflit);
      return {
        etat: 'rafraichi',
        conflit,
        message: `La fiche ${court(c.id)} a changé sur cet appareil depuis le conflit : comparez la version à jour.`,
      };
    }
    const v = Math.max(version(c.local), version(c.distant)) + 1;
    const choisi = valeursChoisies(c, choix);
    const fiche = {
      ...choisi,
      id: c.id,
      version_enregistrement: v,
      op_uuid: uuid(),
      modifie_le: new Date().toISOString(),
      ascendance: choix === 'local' ? ligneeApres(c.local, c.distant) : ligneeApres(c.distant, c.local),
      arbitrage: clePaire(c),
    } as unknown as Fiche;
    await table.put(fiche);
    await remplacerConflitStocke(c, null);
    await noterFichesFormation([fiche]);
    await journaliser(utilisateur, choix === 'local' ? 'CONFLIT_RESOLU_LOCAL' : 'CONFLIT_RESOLU_DISTANT', `${c.table}:${c.id}`, `version=${v}`);
    // The other side's version is now known here: a later package that still holds it is not a new change,
    // and one that changed it again is.
    const distant = typeof c.distant.op_uuid === 'string' ? c.distant.op_uuid : '';
    if (c.source === 'paquet') await noterEchanges(c.table, { [c.id]: distant });
    return { etat: 'resolu', message: messageResolution(c.id, choix) };
  });
};

const RESOLVEURS_DE_BASE: Partial<Record<SourceConflit, Resolveur>> = { paquet: resoudreConflitPaquet, formulaire: resoudreConflitPaquet };

/** Settles one conflict with the resolver of its source; another source plugs its own in `resolveurs`. */
export function resoudreConflit(
  c: Conflit,
  choix: ChoixConflit,
  utilisateur: string,
  resolveurs: Partial<Record<SourceConflit, Resolveur>> = {},
): Promise<ResultatResolution> {
  const r = resolveurs[c.source] ?? RESOLVEURS_DE_BASE[c.source];
  if (!r) return Promise.reject(new Error(`Aucune résolution possible pour la source ${c.source}.`));
  return r(c, choix, utilisateur);
}
