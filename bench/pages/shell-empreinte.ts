// Bench page: the sign-in digest exactly as the page computes it.
import { calculerEmpreinte, genererSelHex } from '../../web/access/comptes';

(window as unknown as { __bench: unknown }).__bench = {
  async empreintes(n: number) {
    const durees: number[] = [];
    for (let i = 0; i < n; i++) {
      const sel = genererSelHex();
      const t0 = performance.now();
      await calculerEmpreinte('482915', sel);
      durees.push(performance.now() - t0);
    }
    return durees;
  },
  webcrypto: typeof crypto.subtle !== 'undefined',
};
