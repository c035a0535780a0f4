// Fixtures shared by the shell's tests.
import type { Compte } from '../access/comptes';
import { etatInitial, type EtatShell } from '../shell/etat';

export const compteTest = (role: string): Compte => ({
  id: 'x',
  identifiant: 'awa',
  nom_affiche: 'awa',
  nom_complet: 'Awa',
  role,
  sel_hex: '',
  pin_hash_hex: '',
  actif: true,
  cree_le: '',
});

/** A booted principal with an unlocked account of this role. */
export function principal(role = 'proprietaire', extra: Partial<EtatShell> = {}): EtatShell {
  return { ...etatInitial(), pret: true, compte: compteTest(role), ...extra };
}
