// The principal's boot reads, in order: accounts and session, profile, invitations, counts.
import { lireComptes } from '../access/comptes';
import { lireInvitations } from '../access/invitations';
import { etatInitialSession, lireCleSession } from '../access/session';
import { compterFiches, lireParametre } from '../store/base';
import type { Action } from './etat';
import type { EtatWifi } from '../sharing/hoteWifi';
import { etatServeur, pontWifiPresent } from '../sharing/hoteWifi';
import { fusionnerStructure, paysParCode } from '../profile/structure';

export type ResultatDemarrage = Extract<Action, { type: 'demarre' }>;

export async function demarrerPrincipal(): Promise<ResultatDemarrage> {
  const comptes = await lireComptes();
  const session = etatInitialSession(comptes, lireCleSession());
  const stockee = await lireParametre('structure');
  const structure = stockee !== undefined && stockee !== null ? fusionnerStructure(stockee) : null;
  const invitations = await lireInvitations();
  const etatWifi = await etatWifiAuDemarrage();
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

/** The server may still run from before a reload; a failed answer keeps the initial state. */
async function etatWifiAuDemarrage(): Promise<EtatWifi | undefined> {
  if (!pontWifiPresent()) return undefined;
  try {
    return await etatServeur();
  } catch {
    return undefined;
  }
}
