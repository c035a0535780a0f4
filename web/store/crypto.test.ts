import { afterEach, expect, it, vi } from 'vitest';
import { pbkdf2Sha256Hex, sha256Hex, sha256HexSync, uuid } from './crypto';

afterEach(() => vi.unstubAllGlobals());

// Runs a body once with WebCrypto and once as on a plain-http phone (no subtle, no randomUUID).
async function deuxChemins<T>(corps: () => Promise<T>): Promise<[T, T]> {
  const natif = await corps();
  const c = globalThis.crypto;
  vi.stubGlobal('crypto', { getRandomValues: (a: Uint8Array) => c.getRandomValues(a) });
  const secours = await corps();
  vi.unstubAllGlobals();
  return [natif, secours];
}

it('gives the same digests with and without WebCrypto', async () => {
  const abc = 'ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad';
  expect(await deuxChemins(() => sha256Hex('abc'))).toEqual([abc, abc]);
  expect(sha256HexSync('abc')).toBe(abc);
  // RFC 7914 PBKDF2-HMAC-SHA-256 vector: P="passwd", S="salt", c=1, dkLen=64 (first 32 bytes)
  const v = '55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc';
  expect(await deuxChemins(() => pbkdf2Sha256Hex('passwd', '73616c74', 1))).toEqual([v, v]);
});

it('draws version-4 UUIDs on both paths', async () => {
  const forme = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
  const [a, b] = await deuxChemins(async () => uuid());
  expect(a).toMatch(forme);
  expect(b).toMatch(forme);
});
