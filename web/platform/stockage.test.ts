import { afterEach, describe, expect, it, vi } from 'vitest';
import { demanderStockagePersistant, oublierDemandeStockage, texteStockage } from './stockage';

function stockage(valeurs: { persisted?: boolean | Error; persist?: boolean } | undefined) {
  const persist = vi.fn(async () => valeurs?.persist ?? false);
  const persisted = vi.fn(async () => {
    if (valeurs?.persisted instanceof Error) throw valeurs.persisted;
    return valeurs?.persisted ?? false;
  });
  Object.defineProperty(navigator, 'storage', { value: valeurs ? { persist, persisted } : undefined, configurable: true });
  return { persist, persisted };
}

afterEach(() => {
  oublierDemandeStockage();
  Object.defineProperty(navigator, 'storage', { value: undefined, configurable: true });
});

describe('demanderStockagePersistant', () => {
  it.each([
    ['already granted: no new request', { persisted: true }, 'persistant', 0],
    ['granted on request', { persisted: false, persist: true }, 'persistant', 1],
    ['refused', { persisted: false, persist: false }, 'non-persistant', 1],
    ['browser error', { persisted: new Error('x') }, 'inconnu', 0],
    ['no storage API', undefined, 'inconnu', 0],
  ] as const)('%s', async (_, valeurs, attendu, demandes) => {
    const s = stockage(valeurs);
    expect(await demanderStockagePersistant()).toBe(attendu);
    expect(s.persist).toHaveBeenCalledTimes(demandes);
  });

  it('asks the browser once per page load', async () => {
    const s = stockage({ persisted: false, persist: false });
    await Promise.all([demanderStockagePersistant(), demanderStockagePersistant()]);
    expect(await demanderStockagePersistant()).toBe('non-persistant');
    expect(s.persist).toHaveBeenCalledTimes(1);
  });

  it('reminds to back up when refused, says nothing when unknown', () => {
    expect(texteStockage('non-persistant')).toMatch(/sauvegarde chiffrée/);
    expect(texteStockage('persistant')).toMatch(/^Stockage persistant accordé/);
    expect(texteStockage('inconnu')).toBeNull();
  });
});
