// Shared by the benchmarks that watch the desktop host: its processes and the CPU they use.
import { readFileSync, readdirSync } from 'node:fs';

/** Clock ticks per second on Linux. */
export const TICKS = 100;

/** Every process below the given ones: the window, then WebKit's web and network processes. */
export function arbre(racines) {
  const parents = new Map();
  for (const nom of readdirSync('/proc')) {
    if (!/^\d+$/.test(nom)) continue;
    try {
      const stat = readFileSync(`/proc/${nom}/stat`, 'utf8');
      parents.set(Number(nom), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // gone meanwhile
    }
  }
  const tous = new Set(racines);
  for (let change = true; change; ) {
    change = false;
    for (const [pid, ppid] of parents) if (tous.has(ppid) && !tous.has(pid)) (tous.add(pid), (change = true));
  }
  return [...tous];
}

/** User and system ticks the processes have used so far. */
export function ticksCpu(pids) {
  let total = 0;
  for (const pid of pids) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const champs = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      total += Number(champs[11]) + Number(champs[12]);
    } catch {
      // gone meanwhile
    }
  }
  return total;
}
