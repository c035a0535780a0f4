// The sign-in digest (PBKDF2-HMAC-SHA-256, 600000 iterations) in Chromium beside Python's hashlib.
// Targets: WebCrypto (the principal) no slower than 1.2 times hashlib, the phone's fallback 4 times.
import { execFileSync } from 'node:child_process';
import { mediane, ouvrirPageBench } from './outils.mjs';

const N = 7;
const python = JSON.parse(
  execFileSync('python3', [
    '-c',
    `import hashlib, os, time, json
d = []
for _ in range(${N}):
    sel = os.urandom(16)
    t0 = time.perf_counter()
    hashlib.pbkdf2_hmac('sha256', b'482915', sel, 600000)
    d.append((time.perf_counter() - t0) * 1000)
print(json.dumps(d))`,
  ]).toString(),
);

const mPython = mediane(python);
console.log(`hashlib.pbkdf2_hmac (Python) : médiane ${mPython.toFixed(0)} ms sur ${N}`);

// The principal's window is a secure context (WebCrypto); a phone on plain HTTP is not (@noble/hashes).
for (const [hote, cible] of [['127.0.0.1', 1.2], ['equipe.test', 4]]) {
  const { page, fermer } = await ouvrirPageBench('shell-empreinte', {}, { hote });
  try {
    const webcrypto = await page.evaluate(() => window.__bench.webcrypto);
    await page.evaluate(() => window.__bench.empreintes(1)); // warm-up
    const mPage = mediane(await page.evaluate((n) => window.__bench.empreintes(n), N));
    console.log(`calculerEmpreinte (Chromium sur ${hote}, ${webcrypto ? 'WebCrypto' : '@noble/hashes'}) : médiane ${mPage.toFixed(0)} ms sur ${N}`);
    console.log(`  rapport page / hashlib : ${(mPage / mPython).toFixed(2)} (cible ≤ ${String(cible).replace('.', ',')})`);
  } finally {
    await fermer();
  }
}
