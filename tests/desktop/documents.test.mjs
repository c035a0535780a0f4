// The PDF of a list made in the real desktop window lands in the documents folder and opens.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { AIDES_PAGE, HOTE, Session, attendre, demarrerPilote, dossierTemporaire } from './outils.mjs';

describe('documents in the desktop window', () => {
  let tmp;
  let pilote;
  let maison;
  let traceOuverture;

  before(async () => {
    assert.ok(existsSync(HOTE), `${HOTE} manquant : construisez d'abord l'application (make cpp).`);
    tmp = dossierTemporaire();
    maison = join(tmp.chemin, 'maison');
    const outils = join(tmp.chemin, 'outils');
    mkdirSync(outils, { recursive: true });
    traceOuverture = join(tmp.chemin, 'ouvertures.json');
    writeFileSync(
      join(outils, 'xdg-open'),
      `#!/usr/bin/env node\nrequire('fs').appendFileSync(${JSON.stringify(traceOuverture)}, JSON.stringify(process.argv.slice(2)) + '\\n');\n`,
    );
    chmodSync(join(outils, 'xdg-open'), 0o755);
    pilote = await demarrerPilote({
      HOME: maison,
      XDG_CONFIG_HOME: join(tmp.chemin, 'config'),
      XDG_DATA_HOME: join(tmp.chemin, 'donnees'),
      PATH: `${outils}:${process.env.PATH}`,
    });
  });

  after(async () => {
    await pilote?.arreter();
    tmp?.supprimer();
  });

  test('the PDF of a list lands in Documents and opens', async () => {
    const session = await Session.ouvrir(pilote, join(tmp.chemin, 'profil'));
    try {
      await session.executerAsync(`${AIDES_PAGE}
        await attendre(() => texte().includes("Initialisation de l'appareil maître"), 'assistant');
        saisir('Identifiant du Propriétaire', 'Awa');
        saisir('Code PIN personnel', '482915');
        cliquer('Créer le compte et démarrer');
        await attendre(() => bouton('Charger des exemples (5 modules)'), 'accueil');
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
