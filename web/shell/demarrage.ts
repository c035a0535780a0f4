// The principal's boot reads, in order: accounts and session, profile, invitations, counts.
import { lireComptes } from '../access/comptes';
import { lireInvitations, type Invitation } from '../access/invitations';
import { etatInitialSession, lireCleSession } from '../access/session';
import { compterFiches, lireParametre } from '../store/base';
import type { Action } from './etat';
import type { EtatWifi } from '../sharing/hoteWifi';
import { pontWifiPresent } from '../sharing/hoteWifi';
import { etatWifiRepris } from '../sharing/repriseWifi';
import { fusionnerStructure, paysParCode } from '../profile/structure';

export type ResultatDemarrage = Extract<Action, { type: 'demarre' }>;

export async function demarrerPrincipal(): Promise<ResultatDemarrage> {
  const comptes = await lireComptes();
  const session = etatInitialSession(comptes, lireCleSession());
  const stockee = await lireParametre('structure');
  const structure = stockee !== undefined && stockee !== null ? fusionnerStructure(stockee) : null;
  const invitations = await lireInvitations();
  const etatWifi = await etatWifiAuDemarrage(invitations, session.compte?.identifiant ?? 'proprietaire');
  const comptesFiches = await compterFiches();
  return {
    type: 'demarre',
    comptes,
    compte: session.compte,
    verrouille: session.verrouille,
    raison: session.raison,
    structure,
    telephoneCollaborateur: structure ? `${paysParCode(structure.paysCode).indicatif} ` : undefined,
    invitations,
    etatWifi,
    comptesFiches,
  };
}

/** The server may still run from before a reload, or start again as it was when the window closed; a failed answer keeps the initial state. */
async function etatWifiAuDemarrage(invitations: Invitation[], utilisateur: string): Promise<EtatWifi | undefined> {
  if (!pontWifiPresent()) return undefined;
  try {
    return await etatWifiRepris(invitations, utilisateur);
  } catch {
    return undefined;
  }
}
