// The page's one door to digests, random bytes and UUIDs. WebCrypto where the page is a secure
// context; a phone on plain http has no crypto.subtle nor randomUUID, so @noble/hashes and
// getRandomValues take over there. Both paths give identical results.
import { sha256 } from '@noble/hashes/sha2.js';
import { pbkdf2Async } from '@noble/hashes/pbkdf2.js';

const encodeur = new TextEncoder();

function subtle(): SubtleCrypto | undefined {
  return globalThis.crypto?.subtle;
}

export function octetsVersHex(octets: Uint8Array): string {
  let s = '';
  for (const o of octets) s += o.toString(16).padStart(2, '0');
  return s;
}

export function hexVersOctets(hex: string): Uint8Array<ArrayBuffer> {
  const n = Math.floor(hex.length / 2);
  const octets = new Uint8Array(n);
  for (let i = 0; i < n; i++) octets[i] = parseInt(hex.slice(2 * i, 2 * i + 2), 16) || 0;
  return octets;
}

export function octetsAleatoires(n: number): Uint8Array<ArrayBuffer> {
  const octets = new Uint8Array(n);
  globalThis.crypto.getRandomValues(octets);
  return octets;
}

/** Random version-4 UUID in canonical form. */
export function uuid(): string {
  if (typeof globalThis.crypto?.randomUUID === 'function') return globalThis.crypto.randomUUID();
  const o = octetsAleatoires(16);
  o[6] = (o[6] & 0x0f) | 0x40;
  o[8] = (o[8] & 0x3f) | 0x80;
  const h = octetsVersHex(o);
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}

/** SHA-256 of the UTF-8 text, lower-case hex. */
export async function sha256Hex(texte: string): Promise<string> {
  const s = subtle();
  if (s) return octetsVersHex(new Uint8Array(await s.digest('SHA-256', encodeur.encode(texte))));
  return sha256HexSync(texte);
}

/**
 * Synchronous SHA-256, for use inside an IndexedDB transaction: awaiting a WebCrypto promise there
 * would let the transaction commit before the write that depends on the digest.
 */
export function sha256HexSync(texte: string): string {
  return octetsVersHex(sha256(encodeur.encode(texte)));
}

/** PBKDF2-HMAC-SHA-256 with a hex salt, 32-byte result in hex. */
export async function pbkdf2Sha256Hex(secret: string, selHex: string, iterations: number): Promise<string> {
  const mot = encodeur.encode(secret);
  const sel = hexVersOctets(selHex);
  const s = subtle();
  if (s) {
    const cle = await s.importKey('raw', mot, 'PBKDF2', false, ['deriveBits']);
    const bits = await s.deriveBits({ name: 'PBKDF2', hash: 'SHA-256', salt: sel, iterations }, cle, 256);
    return octetsVersHex(new Uint8Array(bits));
  }
  return octetsVersHex(await pbkdf2Async(sha256, mot, sel, { c: iterations, dkLen: 32 }));
}
