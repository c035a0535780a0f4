import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { RAISON_VERROU_ARRIERE_PLAN, RAISON_VERROU_INACTIVITE } from '../sharing/clientEquipe';
import { surveillerTelephone } from './surveillanceTelephone';

describe("the phone's idle watch", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const client = (peutVerrouiller: boolean) => ({ verrouiller: vi.fn(() => peutVerrouiller), deconnecter: vi.fn(async () => undefined) });

  it('locks a phone left 6 minutes without a press instead of signing it out, and not before 5', () => {
    const c = client(true);
    const arreter = surveillerTelephone(() => c);
    vi.advanceTimersByTime(4 * 60_000);
    window.dispatchEvent(new KeyboardEvent('keydown'));
    vi.advanceTimersByTime(4 * 60_000);
    expect(c.verrouiller).not.toHaveBeenCalled();
    vi.advanceTimersByTime(2 * 60_000);
    expect(c.verrouiller).toHaveBeenCalledWith(RAISON_VERROU_INACTIVITE);
    expect(c.deconnecter).not.toHaveBeenCalled();
    arreter();
  });

  it('locks on return from 6 minutes in the background', () => {
    const c = client(true);
    const arreter = surveillerTelephone(() => c);
    const visibilite = vi.spyOn(document, 'visibilityState', 'get').mockReturnValue('hidden');
    document.dispatchEvent(new Event('visibilitychange'));
    vi.advanceTimersByTime(6 * 60_000);
    visibilite.mockReturnValue('visible');
    document.dispatchEvent(new Event('visibilitychange'));
    expect(c.verrouiller).toHaveBeenCalledWith(RAISON_VERROU_ARRIERE_PLAN);
    visibilite.mockRestore();
    arreter();
  });

  it('signs out a phone that cannot check a PIN', () => {
    const c = client(false);
    const arreter = surveillerTelephone(() => c);
    vi.advanceTimersByTime(6 * 60_000);
    expect(c.deconnecter).toHaveBeenCalledWith("Session Wi-Fi expirée après 5 minutes d'inactivité.");
    arreter();
  });
});
