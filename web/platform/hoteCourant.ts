// Chooses once which host runs the page. Both hosts define their bridge before the page's first
// script, so the first call already sees it.
import { hoteAndroid, pluginAndroid } from './android';
import { hoteBureau, hotePresent } from './hote';
import type { Hote } from './hoteInterface';
import { hoteNavigateur } from './navigateur';

let courant: Hote | null = null;

function choisirHote(): Hote {
  if (hotePresent()) return hoteBureau;
  const plugin = pluginAndroid();
  return plugin ? hoteAndroid(plugin) : hoteNavigateur;
}

export function hoteCourant(): Hote {
  return (courant ??= choisirHote());
}

/** For tests: puts a host in place, or with null lets the next call choose again. */
export function remplacerHote(h: Hote | null): void {
  courant = h;
}
