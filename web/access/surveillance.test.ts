import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { demarrerSurveillance, SEUIL_PRINCIPAL_MS } from './surveillance';

const S = 1000;
const MIN = 60 * S;

function monter() {
  const doc = Object.assign(new EventTarget(), { visibilityState: 'visible' as DocumentVisibilityState });
  const fenetre = new EventTarget();
  const raisons: string[] = [];
  const arreter = demarrerSurveillance({
    seuilMs: SEUIL_PRINCIPAL_MS,
    surInactivite: () => raisons.push('inactivite'),
    surRetourArrierePlan: () => raisons.push('arriere-plan'),
    fenetre: fenetre as unknown as Window,
    doc: doc as unknown as Document,
  });
  const visibilite = (v: DocumentVisibilityState) => {
    doc.visibilityState = v;
    doc.dispatchEvent(new Event('visibilitychange'));
  };
  return { fenetre, raisons, arreter, visibilite };
}

describe('inactivity watch', () => {
  beforeEach(() => vi.useFakeTimers({ now: 0 }));
  afterEach(() => vi.useRealTimers());

  it.each([0, 7 * S, 14999])('locks between 15:00 and 15:15 after a press at %i ms', (appui) => {
    const w = monter();
    vi.advanceTimersByTime(appui);
    w.fenetre.dispatchEvent(new Event('keydown'));
    vi.advanceTimersByTime(15 * MIN - 1);
    expect(w.raisons).toEqual([]);
    vi.advanceTimersByTime(15 * S + 1);
    expect(w.raisons).toEqual(['inactivite']);
  });

  it('counts key and pointer presses, not pointer moves or wheel turns', () => {
    const w = monter();
    vi.advanceTimersByTime(10 * MIN);
    w.fenetre.dispatchEvent(new Event('pointerdown'));
    vi.advanceTimersByTime(10 * MIN);
    w.fenetre.dispatchEvent(new Event('pointermove'));
    w.fenetre.dispatchEvent(new Event('wheel'));
    expect(w.raisons).toEqual([]);
    vi.advanceTimersByTime(5 * MIN + 15 * S);
    expect(w.raisons).toEqual(['inactivite']);
  });

  it('does not lock by the background rule after 14 minutes away; inactivity still counts from the last press', () => {
    const w = monter();
    w.visibilite('hidden');
    vi.advanceTimersByTime(14 * MIN);
    w.visibilite('visible');
    expect(w.raisons).toEqual([]);
    vi.advanceTimersByTime(1 * MIN + 15 * S);
    expect(w.raisons).toEqual(['inactivite']);
  });

  it('locks by inactivity as soon as the page is back when a short absence crossed the threshold', () => {
    const w = monter();
    vi.advanceTimersByTime(8 * MIN);
    w.visibilite('hidden');
    vi.advanceTimersByTime(7 * MIN + 1 * S);
    w.visibilite('visible');
    expect(w.raisons).toEqual(['inactivite']);
  });

  it('locks at once with the background reason after 15 minutes or more away', () => {
    const w = monter();
    w.visibilite('hidden');
    vi.advanceTimersByTime(40 * MIN);
    expect(w.raisons).toEqual([]);
    w.visibilite('visible');
    expect(w.raisons).toEqual(['arriere-plan']);
    vi.advanceTimersByTime(30 * MIN);
    expect(w.raisons).toEqual(['arriere-plan']);
  });

  it('does nothing once stopped', () => {
    const w = monter();
    w.arreter();
    vi.advanceTimersByTime(60 * MIN);
    expect(w.raisons).toEqual([]);
  });
});
