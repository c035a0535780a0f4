// The principal's sharing loop in the shell: one cycle object for the page's life, a 2-second tick
// while the server runs (locked or not), and the panel's commands.
import { useEffect, useRef, type Dispatch } from 'react';
import type { Invitation } from '../access/invitations';
import type { Action, EtatShell } from './typesEtat';
import { pontWifiPresent, type SessionWifi } from '../sharing/hoteWifi';
import { basculerPartageWifi, creerCyclePrincipal, revoquerAppareil, type ConflitTire, type CyclePrincipal } from '../sharing/principal';

export const PERIODE_CYCLE_MS = 2000;

export interface OptionsPartage {
  etat: EtatShell;
  envoyer: Dispatch<Action>;
  recompter: () => Promise<void>;
  signalerConflit: (c: ConflitTire) => void;
}

export function usePartagePrincipal(o: OptionsPartage) {
  const refEtat = useRef(o.etat);
  refEtat.current = o.etat;
  const refO = useRef(o);
  refO.current = o;
  const cycle = useRef<CyclePrincipal | null>(null);
  if (!cycle.current) {
    cycle.current = creerCyclePrincipal({
      invitations: () => refEtat.current.invitations as Invitation[],
      signalerConflit: (c) => refO.current.signalerConflit(c),
      surComptes: (comptes) => refO.current.envoyer({ type: 'comptes', comptes }),
      surInvitations: (invitations) => refO.current.envoyer({ type: 'invitations', invitations }),
      surTirage: (sessions, revision, tentatives) => refO.current.envoyer({ type: 'tirageWifi', sessions, revision, tentatives }),
      surFichesAppliquees: () => void refO.current.recompter().catch(() => undefined),
    });
  }
  const c = cycle.current;

  const actif = o.etat.etatWifi.actif && !o.etat.estSecondaire;
  useEffect(() => {
    if (!actif || !pontWifiPresent()) return;
    const minuterie = setInterval(() => void c.executer(), PERIODE_CYCLE_MS);
    return () => clearInterval(minuterie);
  }, [actif, c]);

  const utilisateur = () => refEtat.current.compte?.identifiant ?? 'proprietaire';

  return {
    /** After a change made here: pull, apply and publish at once while sharing runs. */
    synchroniser() {
      if (refEtat.current.etatWifi.actif && pontWifiPresent()) void c.executer();
    },
    async basculer(): Promise<string> {
      const e = refEtat.current;
      const r = await basculerPartageWifi(e.etatWifi, utilisateur(), c, e.invitations as Invitation[]);
      if ('etat' in r) o.envoyer({ type: 'etatWifi', etatWifi: r.etat });
      return r.message;
    },
    async revoquer(s: SessionWifi): Promise<string> {
      const message = await revoquerAppareil(s, utilisateur());
      o.envoyer({ type: 'sessionWifiRetiree', token: s.token });
      return message;
    },
  };
}

export type PartagePrincipal = ReturnType<typeof usePartagePrincipal>;
