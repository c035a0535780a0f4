// The PDF of a list made in the real desktop window lands in the documents folder and opens.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { AIDES_PAGE, PREMIER_DEMARRAGE, Session, attendre, preparerBureau } from './outils.mjs';

describe('documents in the desktop window', () => {
  let tmp;
  let pilote;
  let maison;
  let traceOuverture;

  let bureau;

  before(async () => {
    bureau = await preparerBureau({ ouvreur: true });
    ({ tmp, pilote, maison, traceOuverture } = bureau);
  });

  after(async () => {
    await bureau?.fermer();
  });

  test('the PDF of a list lands in Documents and opens', async () => {
    const session = await Session.ouvrir(pilote, join(tmp.chemin, 'profil'));
    try {
      await session.executerAsync(`${AIDES_PAGE}${PREMIER_DEMARRAGE}
        cliquer('Charger des exemples (5 modules)');
        await attendre(() => [...document.querySelectorAll('button')].some((b) => b.textContent.startsWith('Carte, plats et boissons')), 'registres');
        [...document.querySelectorAll('button')].find((b) => b.textContent.startsWith('Carte, plats et boissons')).click();
        await attendre(() => bouton('Aperçu') && texte().includes('4 éléments'), 'la liste');
        cliquer('Aperçu');
        await attendre(() => bouton('Externe'), "l'aperçu");
        cliquer('Externe');
        await attendre(() => /Fichier enregistré dans : .*module1-landscape-\\d+\\.pdf/.test(texte()), 'le message d’enregistrement');`);

      const dossier = join(maison, 'Documents', 'VELMOR Kadro Pro');
      const fichiers = readdirSync(dossier).filter((f) => /^module1-landscape-\d+\.pdf$/.test(f));
      assert.equal(fichiers.length, 1);
      const chemin = join(dossier, fichiers[0]);
      assert.match(execFileSync('pdfinfo', [chemin], { encoding: 'utf8' }), /Page size:\s+841\.89 x 595\.28 pts \(A4\)/);
      const texte = execFileSync('pdftotext', ['-layout', chemin, '-'], { encoding: 'utf8' });
      assert.match(texte, /ÉTAT — CARTE, PLATS ET BOISSONS/);
      assert.match(texte, /TOTAL \(4\)/);
      assert.match(texte, /A4 Paysage · Page 1 sur 1/);
      const ouvertures = await attendre(() => existsSync(traceOuverture) && readFileSync(traceOuverture, 'utf8').trim().split('\n').map((l) => JSON.parse(l)), "l'ouverture");
      assert.deepEqual(ouvertures, [[chemin]]);
    } finally {
      await session.fermer();
    }
  });
});
