// Settling the first pending conflict. Each source of conflicts has its resolver; the package one
// writes here, the Wi-Fi one (phones) answers the sharing server.
import type { Valeurs } from '../engine/catalogue';
import { db, type Fiche } from '../store/base';
import { uuid } from '../store/crypto';
import { journaliser } from '../store/journal';
import type { ChoixConflit, Conflit, SourceConflit } from './conflits';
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

/** Writes the chosen side with a version above both, so the next exchange carries it to the other device. */
export const resoudreConflitPaquet: Resolveur = async (c, choix, utilisateur) => {
  const table = db.module(c.table);
  return db.transaction('rw', [table, db.journal, db.meta], async (): Promise<ResultatResolution> => {
    const actuel = await table.get(c.id);
    if (!actuel) return { etat: 'retire', message: `La fiche ${court(c.id)} a été supprimée sur cet appareil depuis le conflit : rien à arbitrer.` };
    if (actuel.op_uuid !== c.local.op_uuid || actuel.version_enregistrement !== c.local.version_enregistrement) {
      return {
        etat: 'rafraichi',
        conflit: { ...c, local: actuel },
        message: `La fiche ${court(c.id)} a changé sur cet appareil depuis le conflit : comparez la version à jour.`,
      };
    }
    const v = Math.max(version(c.local), version(c.distant)) + 1;
    const choisi = choix === 'local' ? c.local : c.distant;
    const fiche = { ...choisi, id: c.id, version_enregistrement: v, op_uuid: uuid(), modifie_le: new Date().toISOString() } as Fiche;
    await table.put(fiche);
    await journaliser(utilisateur, choix === 'local' ? 'CONFLIT_RESOLU_LOCAL' : 'CONFLIT_RESOLU_DISTANT', `${c.table}:${c.id}`, `version=${v}`);
    // The other side's version is now known here: a later package that still holds it is not a new change,
    // and one that changed it again is.
    const distant = typeof c.distant.op_uuid === 'string' ? c.distant.op_uuid : '';
    await noterEchanges(c.table, { [c.id]: distant });
    return { etat: 'resolu', message: messageResolution(c.id, choix) };
  });
};

const RESOLVEURS_DE_BASE: Partial<Record<SourceConflit, Resolveur>> = { paquet: resoudreConflitPaquet };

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
