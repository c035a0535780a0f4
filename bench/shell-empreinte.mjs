// The sign-in digest (PBKDF2-HMAC-SHA-256, 600000 iterations) in Chromium beside Python's hashlib.
// Target: the page no slower than 1.2 times hashlib.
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

const { page, fermer } = await ouvrirPageBench('shell-empreinte');
try {
  const webcrypto = await page.evaluate(() => window.__bench.webcrypto);
  await page.evaluate(() => window.__bench.empreintes(1)); // warm-up
  const chromium = await page.evaluate((n) => window.__bench.empreintes(n), N);
  const mPage = mediane(chromium);
  const mPython = mediane(python);
  console.log(`calculerEmpreinte (Chromium, ${webcrypto ? 'WebCrypto' : '@noble/hashes'}) : médiane ${mPage.toFixed(0)} ms sur ${N}`);
  console.log(`hashlib.pbkdf2_hmac (Python) : médiane ${mPython.toFixed(0)} ms sur ${N}`);
  console.log(`rapport page / hashlib : ${(mPage / mPython).toFixed(2)} (cible ≤ 1,2)`);
} finally {
  await fermer();
}
